#pragma once
// Rescan: scans a volume folder of the open catalogue again from a folder on disk
// and updates its branch in place, on the catalogue's thread, with progress and
// Cancel; ends with the summary of what was added, changed, removed and left.

#include "scanning/engine/Rescan.h"
#include "catalogue/gui/CatalogueJobDialog.h"

#include <cstdint>
#include <memory>

namespace quorbis {

class CatalogueOwner;

class DialogRescan : public CatalogueJobDialog {
    Q_OBJECT
public:
    // What a run leaves for the window: written on the catalogue's thread before the
    // run ends, read on the UI thread once its end has come back.
    struct Outcome {
        RescanSummary Summary;
        bool UsedStoredOptions = true;
        QString Error; // why the rescan could not start
    };

    // rootId: a volume folder of catalogue's open catalogue; path: the folder to scan.
    DialogRescan(CatalogueOwner &catalogue, std::int32_t rootId, const QString &path, QWidget *parent = nullptr);

    // Runs the rescan in the dialog, shown modally over parent until it ends.
    static void Execute(CatalogueOwner &catalogue, std::int32_t rootId, const QString &path, QWidget *parent);

    const Outcome &LastOutcome() const { return *m_outcome; }
    // The summary message of a finished rescan, as the window shows it.
    static QString SummaryText(const Outcome &outcome);

protected:
    void Launch(const QString &fileName) override;
    void Report(JobResult result) override;

private:
    CatalogueOwner &m_catalogue;
    const std::int32_t m_rootId;
    const QString m_path;
    std::shared_ptr<Outcome> m_outcome = std::make_shared<Outcome>();
};

} // namespace quorbis
