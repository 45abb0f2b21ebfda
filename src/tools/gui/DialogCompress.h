#pragma once
// Compress: rebuilds a catalogue file that is open nowhere into a fresh copy and
// puts the copy in its place, dropping the space of deleted entries.

#include "catalogue/gui/CatalogueJobDialog.h"

namespace quorbis {

class TDialogCompress : public CatalogueJobDialog {
    Q_OBJECT
public:
    explicit TDialogCompress(QWidget *parent = nullptr);

    // Shows the dialog modally over parent until the user closes it.
    static void Execute(QWidget *parent);

protected:
    bool CanStart(const QString &fileName) override;
    void Launch(const QString &fileName) override;
};

} // namespace quorbis
