#pragma once
// "Compose the root folder": before the cover editor opens, totals the branch of
// each entry of the folder for its root listing on the catalogue's thread, showing
// the folder being totalled, a counter and the time; cancelling it also cancels the
// cover editor.

#include "output/RootListing.h"
#include "catalogue/gui/CatalogueJobDialog.h"

#include <cstdint>
#include <memory>

namespace quorbis {

class CatalogueOwner;

// What the cover editor takes from the catalogue.
struct CoverFolder {
    QString path; // the folder's catalogue path
    QString name;
    QString comment;
    RootListing listing;
};

class DialogCoverProgress : public CatalogueJobDialog {
    Q_OBJECT
public:
    DialogCoverProgress(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent = nullptr);

    // Shows the dialog modally until the folder is read and its listing composed;
    // false (folder left empty) when the user cancelled or the folder could not be read.
    static bool ComposeRootFolder(CatalogueOwner &catalogue, std::int32_t folderId, CoverFolder &folder,
                                  QWidget *parent);

    const CoverFolder &Folder() const { return *m_folder; }

protected:
    void Launch(const QString &fileName) override;
    void Report(JobResult result) override;

private:
    CatalogueOwner &m_catalogue;
    const std::int32_t m_folderId;
    std::shared_ptr<CoverFolder> m_folder = std::make_shared<CoverFolder>(); // filled on the catalogue's thread
};

} // namespace quorbis
