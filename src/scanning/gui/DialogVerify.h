#pragma once
// Verify: reads a volume's disc or folder again and compares it with the catalogue
// (VerifyVolume) on the catalogue's thread, with progress and Cancel; ends with what
// was found, kept as the volume's health record. No entry changes.

#include "catalogue/gui/CatalogueJobDialog.h"
#include "scanning/engine/VolumeVerify.h"

#include <cstdint>
#include <memory>

namespace quorbis {

class CatalogueOwner;

class DialogVerify : public CatalogueJobDialog {
    Q_OBJECT
public:
    // What a run leaves for the window: written on the catalogue's thread before the
    // run ends, read on the UI thread once its end has come back.
    struct Outcome {
        VerifyResult Result;
        QString Error; // why the check could not start
    };

    // volumeId: a volume folder of catalogue's open catalogue, checked at its recorded path.
    DialogVerify(CatalogueOwner &catalogue, std::int32_t volumeId, QWidget *parent = nullptr);

    // Runs the check in the dialog, shown modally over parent until it ends.
    static void Execute(CatalogueOwner &catalogue, std::int32_t volumeId, QWidget *parent);

    // The message of a finished check: the counts, then the problems by kind (the
    // first ones of each).
    static QString SummaryText(const VerifyResult &result);

protected:
    void Launch(const QString &fileName) override;
    void Report(JobResult result) override;

private:
    CatalogueOwner &m_catalogue;
    const std::int32_t m_volumeId;
    std::shared_ptr<Outcome> m_outcome = std::make_shared<Outcome>();
};

} // namespace quorbis
