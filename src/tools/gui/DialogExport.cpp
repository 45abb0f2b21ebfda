/*
 * Lets the user name a new catalogue file and writes one folder of the open catalogue into it. The
 * folder is fixed when the dialog is built; the file name arrives with Launch.
 */
#include "tools/gui/DialogExport.h"

#include "catalogue/CatalogueOwner.h"
#include "shell/ErrorReport.h"
#include "tools/CatalogueTools.h"

namespace quorbis {

namespace {

const char kTagExecute[] = "{644AA4B6-FB98-4044-BA21-80186498BF44}";
const CatalogueJobDialog::Shape kShape{"DialogExport", "Export folder", "Folders/Export.html",
                                       CatalogueJobDialog::FileRow::Save, true, false, true, false};

} // namespace

TDialogExport::TDialogExport(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent)
    : CatalogueJobDialog(kShape, parent), m_catalogue(catalogue), m_folderId(folderId)
{
}

void TDialogExport::Execute(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent)
{
    Guarded(kTagExecute, [&] {
        TDialogExport dialog(catalogue, folderId, parent);
        dialog.exec();
    });
}

void TDialogExport::Launch(const QString &fileName)
{
    // Naming m_folderId inside the lambda would capture the dialog itself; the local copy lets the
    // job hold plain values.
    const std::int32_t folderId = m_folderId;
    RunOnCatalogue(m_catalogue, [folderId, fileName](TQORBDatabase &catalogue, RunControl &progress) {
        return ExportFolder(catalogue, folderId, fileName, progress);
    });
}

} // namespace quorbis
