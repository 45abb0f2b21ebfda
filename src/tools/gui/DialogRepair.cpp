#include "tools/gui/DialogRepair.h"

#include "shell/ErrorReport.h"

namespace quorbis {

namespace {

const char kTagExecute[] = "{A232F3CC-F430-43FD-867E-A65415E570A4}";
const ToolDialog::Shape kShape{"DialogRepair", "Repair database", "Database/Repair.html",
                               ToolDialog::FileRow::Open, false, false, true, false};

} // namespace

TDialogRepair::TDialogRepair(QWidget *parent) : ToolDialog(kShape, parent) {}

void TDialogRepair::Execute(QWidget *parent)
{
    Guarded(kTagExecute, [&] {
        TDialogRepair dialog(parent);
        dialog.exec();
    });
}

bool TDialogRepair::CanStart(const QString &fileName)
{
    return CheckFileFree(fileName) && CheckFileWritable(fileName);
}

void TDialogRepair::Launch(const QString &fileName)
{
    RunOnThread([fileName](RunControl &) {
        return RepairCatalogue(fileName) == 0 ? ToolResult::Ok : ToolResult::Failed;
    });
}

} // namespace quorbis
