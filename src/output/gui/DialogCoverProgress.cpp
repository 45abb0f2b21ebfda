/*
 * Reads one folder's path, name, comment and root listing on the catalogue's thread while a modal
 * dialog shows the progress. ComposeRootFolder runs the dialog; Launch asks for the path and then
 * starts the job, and Report turns the job's result into acceptance or rejection. The job fills a
 * shared CoverFolder, which reaches the caller only after acceptance.
 */
#include "output/gui/DialogCoverProgress.h"

#include "catalogue/CatalogueOwner.h"
#include "shell/ErrorReport.h"

namespace quorbis {

namespace {

const char kTagCompose[] = "{B7A41E09-3C58-4D2F-96E1-08F5C2A7D43B}";
const CatalogueJobDialog::Shape kShape{"DialogCoverProgress", "Compose the root folder", "Folders/Cover.html",
                                       CatalogueJobDialog::FileRow::None, true, false, false, true};

// The folder's own entry and notes, then its listing.
JobResult ReadCoverFolder(TQORBDatabase &catalogue, std::int32_t folderId, RunControl &progress,
                          CoverFolder &folder)
{
    const FilePtr entry = TQORBFile::Acquire(folderId);
    // Without the entry there is no name or comment to print, so the job fails before the listing
    // is started.
    if (!catalogue.ReadEntry(*entry))
        return JobResult::Failed;
    catalogue.ReadNotes(*entry);
    folder.path = catalogue.GetEntryPath(folderId, 0);
    folder.name = entry->Name;
    folder.comment = entry->Comment;
    return ComposeRootListing(catalogue, folderId, progress, folder.listing);
}

} // namespace

DialogCoverProgress::DialogCoverProgress(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent)
    : CatalogueJobDialog(kShape, parent), m_catalogue(catalogue), m_folderId(folderId)
{
}

bool DialogCoverProgress::ComposeRootFolder(CatalogueOwner &catalogue, std::int32_t folderId, CoverFolder &folder,
                                            QWidget *parent)
{
    folder = {};
    bool composed = false;
    Guarded(kTagCompose, [&] {
        DialogCoverProgress dialog(catalogue, folderId, parent);
        composed = dialog.exec() == QDialog::Accepted;
        if (composed)
            folder = dialog.Folder();
    });
    return composed;
}

void DialogCoverProgress::Launch(const QString &)
{
    // A local copy, so that neither request reads a member of the dialog from the catalogue's
    // thread.
    const std::int32_t folderId = m_folderId;
    // Asked first, so the path shows while the branch is totalled.
    m_catalogue.Request<QString>(
        CatalogueOwner::Wait::None, this,
        [folderId](TQORBDatabase &catalogue) { return catalogue.GetEntryPath(folderId, 0); },
        CatalogueOwner::IfDone([this](const QString &path) { SetRootFolder(path); }));
    // The job holds its own reference to the folder, so the storage it fills stays valid
    // independently of the dialog.
    RunOnCatalogue(m_catalogue, [folderId, folder = m_folder](TQORBDatabase &catalogue, RunControl &progress) {
        *folder = {};
        return ReadCoverFolder(catalogue, folderId, progress, *folder);
    });
}

void DialogCoverProgress::Report(JobResult result)
{
    // A job that ends Ok after the user asked to cancel still counts as cancelled, and a cancelled
    // one closes without the warning.
    if (result == JobResult::Ok && !CancelRequested()) {
        done(QDialog::Accepted);
        return;
    }
    if (!CancelRequested())
        ShowWarning(QStringLiteral("msgOperationFail"));
    *m_folder = {};
    done(QDialog::Rejected);
}

} // namespace quorbis
