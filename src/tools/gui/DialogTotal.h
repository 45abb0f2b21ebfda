#pragma once
// Total size: counts the entries below a folder of the open catalogue and adds up
// their sizes; it starts by itself once shown and keeps its figures at the end.

#include "catalogue/gui/CatalogueJobDialog.h"

#include <cstdint>

namespace quorbis {

class CatalogueOwner;

class TDialogTotal : public CatalogueJobDialog {
    Q_OBJECT
public:
    // folderId: the selected folder of catalogue's open catalogue (0: its root node).
    TDialogTotal(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent = nullptr);

    // Shows the dialog modally over parent until the user closes it.
    static void Execute(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent);

protected:
    void Launch(const QString &fileName) override;

private:
    CatalogueOwner &m_catalogue;
    const std::int32_t m_folderId;
};

} // namespace quorbis
