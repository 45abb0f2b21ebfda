#include "tools/gui/DialogRepair.h"

#include "shell/ErrorReport.h"
#include "tools/CatalogueTools.h"

namespace quorbis {

namespace {

const char kTagExecute[] = "{A232F3CC-F430-43FD-867E-A65415E570A4}";
const CatalogueJobDialog::Shape kShape{"DialogRepair", "Repair database", "Database/Repair.html",
                                       CatalogueJobDialog::FileRow::Open, false, false, true, false};

} // namespace

TDialogRepair::TDialogRepair(QWidget *parent) : CatalogueJobDialog(kShape, parent) {}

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
    RunOnThread([fileName](RunControl &control) {
        const ValidationResult result = RepairCatalogue(fileName, [&control] { return control.StopRequested(); });
        switch (result.outcome) {
        case ValidationResult::Outcome::Sound: return JobResult::Ok;
        case ValidationResult::Outcome::Stopped: return JobResult::Cancelled;
        case ValidationResult::Outcome::Damaged:
        case ValidationResult::Outcome::Refused: break;
        }
        return JobResult::Failed;
    });
}

} // namespace quorbis
