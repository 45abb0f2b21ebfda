#pragma once
// Import: adds a folder named after another catalogue file under a folder of the
// open catalogue and copies that file's whole contents into it.

#include "catalogue/gui/CatalogueJobDialog.h"

#include <cstdint>

namespace quorbis {

class CatalogueOwner;

class TDialogImport : public CatalogueJobDialog {
    Q_OBJECT
public:
    // folderId: the selected folder of catalogue's open catalogue (0: its root node).
    TDialogImport(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent = nullptr);

    // Shows the dialog modally over parent until the user closes it.
    static void Execute(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent);

protected:
    bool CanStart(const QString &fileName) override;
    void Launch(const QString &fileName) override;

private:
    CatalogueOwner &m_catalogue;
    const std::int32_t m_folderId;
};

} // namespace quorbis
