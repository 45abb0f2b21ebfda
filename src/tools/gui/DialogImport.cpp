/*
 * Copies a chosen catalogue file into a folder of the open one. Two catalogues take part: the
 * chosen file is the source, and the open catalogue, handed to the job by RunOnCatalogue, receives
 * the entries.
 */
#include "tools/gui/DialogImport.h"

#include "catalogue/CatalogueOwner.h"
#include "shell/ErrorReport.h"
#include "tools/CatalogueTools.h"

namespace quorbis {

namespace {

const char kTagExecute[] = "{AB5D228A-1258-4E8F-A9E2-3D8DF5B9A55F}";
const CatalogueJobDialog::Shape kShape{"DialogImport", "Import folder", "Folders/Import.html",
                                       CatalogueJobDialog::FileRow::Open, true, false, true, false};

} // namespace

TDialogImport::TDialogImport(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent)
    : CatalogueJobDialog(kShape, parent), m_catalogue(catalogue), m_folderId(folderId)
{
}

void TDialogImport::Execute(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent)
{
    Guarded(kTagExecute, [&] {
        TDialogImport dialog(catalogue, folderId, parent);
        dialog.exec();
    });
}

bool TDialogImport::CanStart(const QString &fileName)
{
    // Unlike Compress and Repair, no write access is asked for, since this file is only copied
    // from.
    return CheckFileFree(fileName);
}

void TDialogImport::Launch(const QString &fileName)
{
    const std::int32_t folderId = m_folderId;
    RunOnCatalogue(m_catalogue, [folderId, fileName](TQORBDatabase &catalogue, RunControl &progress) {
        return ImportCatalogue(catalogue, folderId, fileName, progress);
    });
}

} // namespace quorbis
