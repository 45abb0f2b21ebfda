#pragma once
// Repair: asks the engine to validate and mend a catalogue file that is open nowhere.

#include "catalogue/gui/CatalogueJobDialog.h"

namespace quorbis {

class TDialogRepair : public CatalogueJobDialog {
    Q_OBJECT
public:
    explicit TDialogRepair(QWidget *parent = nullptr);

    // Shows the dialog modally over parent until the user closes it.
    static void Execute(QWidget *parent);

protected:
    bool CanStart(const QString &fileName) override;
    void Launch(const QString &fileName) override;
};

} // namespace quorbis
