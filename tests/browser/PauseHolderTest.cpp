// The wait indicator: hourglass at once, the box only after the delay, nesting,
// stepping aside for a question, and a box that keeps animating while a long
// request runs on the catalogue's thread.

#include "BrowserCatalogue.h"
#include "catalogue/CatalogueOwner.h"
#include "shell/ErrorReport.h"
#include "shell/gui/FatalQuestionBox.h"
#include "shell/gui/PauseHolder.h"
#include "support/OwnerOpen.h"
#include "support/TestPoll.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <set>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

using namespace quorbis;

namespace {

// Waits (up to 30 s on a loaded machine) for the box to show.
[[nodiscard]] bool WaitForBox(const TPauseHolder &holder)
{
    return QTest::qWaitFor([&holder] { return holder.BoxVisible(); }, 30000);
}

class PauseHolderTest : public ::testing::Test {
protected:
    void SetUp() override { m_holder.SetDelay(150); }

    TPauseHolder m_holder{[] { return QStringLiteral("Please wait"); }, []() -> QWidget * { return nullptr; }};
};

TEST_F(PauseHolderTest, BoxOnlyAfterTheDelayAndUntilTheOutermostEnd)
{
    m_holder.BeginWait(true);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(m_holder.BoxVisible());
    ASSERT_TRUE(WaitForBox(m_holder));
    EXPECT_EQ(m_holder.Box()->size(), QSize(160, 40));

    m_holder.BeginWait(true);
    m_holder.BeginWait(false);
    m_holder.EndWait();
    m_holder.EndWait();
    EXPECT_TRUE(m_holder.BoxVisible());
    m_holder.EndWait();
    EXPECT_FALSE(m_holder.BoxVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_holder.Depth(), 0);
}

TEST_F(PauseHolderTest, ShortWaitsAndCursorOnlyWaitsShowNoBox)
{
    m_holder.EndWait(); // without a wait: nothing changes
    EXPECT_EQ(m_holder.Depth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    m_holder.SetDelay(1000);
    m_holder.BeginWait(true);
    QTest::qWait(50);
    m_holder.EndWait();
    QTest::qWait(1200);
    EXPECT_FALSE(m_holder.BoxVisible());

    m_holder.BeginWait(false);
    QTest::qWait(400);
    EXPECT_FALSE(m_holder.BoxVisible());
    m_holder.EndWait();
}

TEST(PauseBox, WideEnoughForItsText)
{
    // The language files' text does not fit 160 pixels in every font.
    for (const QString &text : {QStringLiteral("Please wait"), QStringLiteral("Please wait, the database is busy..."),
                                QString::fromUtf8("Подождите, база данных занята...")}) {
        const PauseBox box(text, QRect(0, 0, 800, 600));
        EXPECT_GE(box.width(), 160);
        EXPECT_EQ(box.height(), 40);
        EXPECT_GE(box.width() - 40, box.fontMetrics().horizontalAdvance(text)) << text.toStdString();
        EXPECT_EQ(box.x(), (800 - box.width()) / 2) << text.toStdString(); // still centred
    }
}

TEST_F(PauseHolderTest, SuspendedWhileTheUserIsAsked)
{
    m_holder.BeginWait(true);
    ASSERT_TRUE(WaitForBox(m_holder));
    m_holder.Suspend();
    EXPECT_FALSE(m_holder.BoxVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    m_holder.BeginWait(false); // a wait begun meanwhile shows nothing either
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    m_holder.EndWait();
    m_holder.Resume();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(WaitForBox(m_holder)); // the wait asked for the box: it comes back
    m_holder.EndWait();
    EXPECT_FALSE(m_holder.BoxVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PauseHolderTest, BoxAnimatesWhileTheCatalogueWorks)
{
    const BrowserCatalogue catalogue = MakeBrowserCatalogue(QStringLiteral("pause"));
    CatalogueOwner owner;
    ASSERT_TRUE(TestSupport::OpenInOwner(owner, catalogue.fileName));

    std::set<int> frames;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (m_holder.Box())
            frames.insert(m_holder.Box()->Frame());
    });
    sampler.start(50);
    bool answered = false;
    owner.Post(
        CatalogueOwner::Wait::Box, &owner,
        [](TQORBDatabase &) { std::this_thread::sleep_for(std::chrono::milliseconds(2200)); },
        [&](CatalogueOwner::Outcome) { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.Pending() == 0; }, 20000));
    EXPECT_TRUE(answered);
    EXPECT_GE(frames.size(), 3u);
    EXPECT_FALSE(m_holder.BoxVisible());
    EXPECT_EQ(m_holder.Depth(), 0);

    // A failure of a request is reported and ends only that request.
    answered = false;
    owner.Post(
        CatalogueOwner::Wait::Cursor, &owner, [](TQORBDatabase &) { throw std::runtime_error("engine"); },
        [&](CatalogueOwner::Outcome outcome) { answered = outcome == CatalogueOwner::Outcome::Failed; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.Pending() == 0; }, 20000));
    EXPECT_TRUE(answered);
    EXPECT_EQ(m_holder.Depth(), 0);
}

} // namespace

// The fatal-error question asked in the middle of a wait is not covered by the box
// or the hourglass; both come back once it is answered.
TEST_F(PauseHolderTest, StepsAsideForTheFatalErrorQuestion)
{
    WaitIndicator *previous = SetWaitIndicator(&m_holder);
    const FatalQuestionHandler before = SetFatalQuestionHandler({});
    InstallFatalQuestionBox();
    m_holder.BeginWait(true);
    ASSERT_TRUE(WaitForBox(m_holder));
    bool asked = false;
    bool boxDuring = true;
    bool cursorDuring = true;
    const TestPoll answer(
        [] {
            const auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            return box && box->isVisible();
        },
        [&] {
            asked = true;
            boxDuring = m_holder.BoxVisible();
            cursorDuring = QApplication::overrideCursor() != nullptr;
            qobject_cast<QMessageBox *>(QApplication::activeModalWidget())->button(QMessageBox::No)->click();
        });
    ReportError(QStringLiteral("the catalogue is cut short"), "{0B7E2C94-5D13-4A68-9F02-C4E81A6D3B75}");
    answer.Stop();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(boxDuring);
    EXPECT_FALSE(cursorDuring);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(WaitForBox(m_holder));
    m_holder.EndWait();
    SetFatalQuestionHandler(before);
    SetWaitIndicator(previous);
}
