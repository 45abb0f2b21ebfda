#pragma once
// Repair: asks the engine to validate and mend a catalogue file that is open nowhere,
// rebuilding what its mending leaves damaged (see RepairCatalogue).

#include "catalogue/gui/CatalogueJobDialog.h"

#include <QStringList>
#include <memory>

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
    // What the run found and did, shown before the outcome.
    void Report(JobResult result) override;

private:
    // Written by the run's thread, read once it has been joined.
    std::shared_ptr<QStringList> m_findings = std::make_shared<QStringList>();
};

} // namespace quorbis
