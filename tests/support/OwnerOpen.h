#pragma once
// Opens a catalogue in a CatalogueOwner and waits for its answer, as the dialogs'
// tests set up. The answer writes into state it shares, so an answer that comes
// after a failed wait touches nothing that has gone.

#include "catalogue/CatalogueOwner.h"

#include <QTest>
#include <memory>

namespace quorbis::TestSupport {

// True when fileName opened within limitMs.
[[nodiscard]] inline bool OpenInOwner(CatalogueOwner &owner, const QString &fileName, int limitMs = 30000)
{
    struct Answered {
        bool arrived = false;
        bool opened = false;
    };
    const auto answered = std::make_shared<Answered>();
    owner.Open(fileName, &owner, [answered](CatalogueOwner::Answer<CatalogueOwner::OpenResult> answer) {
        answered->arrived = true;
        answered->opened = answer.IsDone() && answer.result == CatalogueOwner::OpenResult::Opened;
    });
    return QTest::qWaitFor([&answered] { return answered->arrived; }, limitMs) && answered->opened;
}

} // namespace quorbis::TestSupport
