/*
 * Adds up the sizes below one folder of the open catalogue, with no file for the user to choose.
 * The figures travel through the progress object, so the job's return value carries just the
 * outcome.
 */
#include "tools/gui/DialogTotal.h"

#include "catalogue/CatalogueOwner.h"
#include "shell/ErrorReport.h"
#include "tools/CatalogueTools.h"

namespace quorbis {

namespace {

const char kTagExecute[] = "{62C70537-A1E3-40D8-AB98-AE02E1BDE49C}";
const CatalogueJobDialog::Shape kShape{"DialogTotal", "Total folder size", "Folders/Total.html",
                                       CatalogueJobDialog::FileRow::None, true, true, false, false};

} // namespace

TDialogTotal::TDialogTotal(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent)
    : CatalogueJobDialog(kShape, parent), m_catalogue(catalogue), m_folderId(folderId)
{
}

void TDialogTotal::Execute(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent)
{
    Guarded(kTagExecute, [&] {
        TDialogTotal dialog(catalogue, folderId, parent);
        dialog.exec();
    });
}

// The name is ignored because the dialog's shape has no file row.
void TDialogTotal::Launch(const QString &)
{
    const std::int32_t folderId = m_folderId;
    RunOnCatalogue(m_catalogue, [folderId](TQORBDatabase &catalogue, RunControl &progress) {
        return TotalSize(catalogue, folderId, progress);
    });
}

} // namespace quorbis
