/*
 * Runs the rebuild of a closed catalogue file behind a modal dialog, with the job itself on a
 * thread of its own.
 */
#include "tools/gui/DialogCompress.h"

#include "shell/ErrorReport.h"
#include "tools/CatalogueTools.h"

namespace quorbis {

namespace {

const char kTagExecute[] = "{F28176D9-CA71-475D-8DEB-39F9D820E524}";
const CatalogueJobDialog::Shape kShape{"DialogCompress", "Compress database", "Database/Compress.html",
                                       CatalogueJobDialog::FileRow::Open, true, false, true, false};

} // namespace

TDialogCompress::TDialogCompress(QWidget *parent) : CatalogueJobDialog(kShape, parent) {}

void TDialogCompress::Execute(QWidget *parent)
{
    Guarded(kTagExecute, [&] {
        TDialogCompress dialog(parent);
        dialog.exec();
    });
}

bool TDialogCompress::CanStart(const QString &fileName)
{
    // Write access is needed as well because the packed copy takes this file's place; a file that
    // is not free fails before that second check.
    return CheckFileFree(fileName) && CheckFileWritable(fileName);
}

void TDialogCompress::Launch(const QString &fileName)
{
    RunOnThread([fileName](RunControl &progress) { return CompressCatalogue(fileName, progress); });
}

} // namespace quorbis
