#pragma once
// Export: writes the contents of a folder of the open catalogue into a new
// catalogue file.

#include "catalogue/gui/CatalogueJobDialog.h"

#include <cstdint>

namespace quorbis {

class CatalogueOwner;

class TDialogExport : public CatalogueJobDialog {
    Q_OBJECT
public:
    // folderId: the selected folder of catalogue's open catalogue (0: its root node).
    TDialogExport(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent = nullptr);

    // Shows the dialog modally over parent until the user closes it.
    static void Execute(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent);

protected:
    void Launch(const QString &fileName) override;

private:
    CatalogueOwner &m_catalogue;
    const std::int32_t m_folderId;
};

} // namespace quorbis
