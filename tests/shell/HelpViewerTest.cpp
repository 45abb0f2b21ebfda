/*
 * Drives the help viewer through a real window: topics get numbers, commands and F1 open pages,
 * and the window's current tab and browser source are then compared with the URL the viewer gives
 * for a topic. The manual is checked too, by fetching the page of each collected topic in both
 * languages. A new viewer is built for each test, but the language sits in a shared singleton and
 * has to be put back. The help window does not exist until something is shown, so a test must open
 * the help before it looks at the window.
 */
#include "shell/Languager.h"
#include "shell/help/HelpWindow.h"
#include "shell/help/THelpViewer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QGuiApplication>
#include <QScreen>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// The topics the windows name; the sources are searched too, so a window that names
// a page the manual lacks fails here.
const char *const kKnownTopics[] = {
    "Global/Introduction.html",    "Database/Secure.html",        "Database/PasswordDatabase.html",
    "Folders/Add.html",            "Folders/Add.html#Choose",     "Folders/Add.html#Scanning",
    "Folders/Add.html#Files",      "Folders/Add.html#Download",   "Folders/Add.html#Select",
    "Folders/Add.html#Folder",     "Folders/Add.html#Process",    "Folders/Search.html",
    "Folders/Search.html#Files",   "Folders/Search.html#Advanced", "Folders/Search.html#Scanning",
    "Database/Repair.html",        "Database/Compress.html",      "Folders/Export.html",
    "Folders/Import.html",         "Folders/Total.html",          "Folders/Cover.html",
    "Folders/Report.html",         "Folders/Properties.html",
};

// Joins the fixed list with the topics quoted in the sources below src. The set drops repeats, so
// a topic named in several places is checked once, and sorting makes the order the same on each
// run.
QStringList TopicsInUse()
{
    QSet<QString> topics;
    for (const char *topic : kKnownTopics)
        topics.insert(QString::fromLatin1(topic));
    // Matches a complete string literal, quotes included, with an optional anchor, as in
    // "Folders/Add.html#Choose". A path put together from pieces at run time does not match. The
    // raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote.
    static const QRegularExpression pattern(
        QStringLiteral(R"re("((?:Global|Folders|Database)/[A-Za-z]+\.html(?:#[A-Za-z]+)?)")re"));
    QDirIterator files(TestSupport::SourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString text = QString::fromUtf8(TestSupport::ReadFile(files.next()));
        // Group 1 leaves the quotes out, so the entries have the same form as those of the fixed
        // list.
        for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
            topics.insert(match.captured(1));
    }
    QStringList sorted = topics.values();
    sorted.sort();
    return sorted;
}

class HelpViewerTest : public ::testing::Test {
protected:
    // The language outlives a test. TearDown runs even when an ASSERT leaves the body early, so a
    // test that stopped in Russian does not pass that on.
    void SetUp() override { TLanguager::Instance().SelectLanguage(TLanguager::English); }
    void TearDown() override { TLanguager::Instance().SelectLanguage(TLanguager::English); }

    // Call this only after the help has been opened; until then viewer.Window() is null and there
    // is nothing to refer to.
    HelpWindow &Window()
    {
        HelpWindow *window = viewer.Window();
        EXPECT_NE(window, nullptr);
        return *window;
    }
    QUrl Shown() { return Window().Browser().source(); }

    // Built anew with the fixture, so topic numbers and the count start afresh in each test.
    THelpViewer viewer;
};

} // namespace

// Numbers are handed out in sequence on first use, and a known path gives its old number back,
// compared without regard to case. The four calls here name two different topics, so the count
// ends at 2.
TEST_F(HelpViewerTest, PathRegisteredTwiceKeepsItsNumber)
{
    const int search = viewer.TopicContext(QStringLiteral("Folders/Search.html"));
    const int add = viewer.TopicContext(QStringLiteral("Folders/Add.html#Choose"));
    EXPECT_EQ(add, search + 1);
    EXPECT_EQ(viewer.TopicContext(QStringLiteral("folders/SEARCH.html")), search);
    EXPECT_EQ(viewer.TopicContext(QStringLiteral("Folders/Add.html#Choose")), add);
    EXPECT_EQ(viewer.TopicCount(), 2);
    EXPECT_EQ(viewer.Window(), nullptr); // registering shows nothing
}

TEST_F(HelpViewerTest, ContextShowsTheTopicAndOutOfRangeOnlyTheContents)
{
    const QString topic = QStringLiteral("Folders/Search.html#Advanced");
    const int context = viewer.TopicContext(topic);
    EXPECT_TRUE(viewer.HelpHandler(THelpViewer::CommandContext, context));
    EXPECT_TRUE(Window().isVisible());
    // Whole on the screen, however small the screen (the test platform's is 800 x 600).
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(Window().frameGeometry()))
        << Window().frameGeometry().width() << "x" << Window().frameGeometry().height();
    EXPECT_EQ(Shown(), viewer.TopicUrl(topic));
    // Checked apart from the whole URL, since two URLs that had both lost the anchor would still
    // be equal.
    EXPECT_EQ(Shown().fragment(), QStringLiteral("Advanced"));

    // One topic is registered, so context + 1 is the first number past the end, while 0 and -1 lie
    // below the valid ones.
    for (const int outside : {0, -1, context + 1}) {
        SCOPED_TRACE(outside);
        // Leaves the contents tab first; otherwise it could still be current from before and the
        // check below would prove nothing.
        viewer.ShowIndex();
        EXPECT_TRUE(viewer.HelpHandler(THelpViewer::CommandContext, outside));
        EXPECT_EQ(Window().Tabs().currentIndex(), HelpWindow::ContentsPage);
        EXPECT_EQ(Shown(), viewer.TopicUrl(topic)); // no other page
    }
}

TEST_F(HelpViewerTest, CommandsOpenTheirPages)
{
    struct Case {
        int command;
        HelpWindow::Page page;
    };
    const Case cases[] = {
        {THelpViewer::CommandContents, HelpWindow::ContentsPage},
        {THelpViewer::CommandFinder, HelpWindow::SearchPage},
        {THelpViewer::CommandKey, HelpWindow::IndexPage},
        {THelpViewer::CommandPartialKey, HelpWindow::IndexPage},
        {THelpViewer::CommandMultiKey, HelpWindow::IndexPage},
    };
    EXPECT_TRUE(viewer.HelpHandler(2, 0)); // an unknown command: handled, nothing shown
    EXPECT_EQ(viewer.Window(), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Starts each case from the contents tab, so a different tab afterwards is the work of the
        // command alone.
        viewer.ShowContents();
        EXPECT_TRUE(viewer.HelpHandler(c.command, 0));
        EXPECT_EQ(Window().Tabs().currentIndex(), c.page);
        // These commands only switch tabs: the browser stays on the introduction, which is shown
        // while no topic has been asked for.
        EXPECT_EQ(Shown(), viewer.TopicUrl(QStringLiteral("Global/Introduction.html")));
    }
}

TEST_F(HelpViewerTest, EveryTopicInUseHasItsPageInBothLanguages)
{
    const QStringList topics = TopicsInUse();
    // The listed topics all went into the set, so a smaller size can only mean that the list names
    // a topic twice.
    ASSERT_GE(topics.size(), std::size(kKnownTopics));
    for (const int language : {TLanguager::English, TLanguager::Russian}) {
        TLanguager::Instance().SelectLanguage(language);
        for (const QString &topic : topics) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(language).arg(topic).toStdString());
            const QUrl url = viewer.TopicUrl(topic);
            // The language must be selected before this, as the same topic has to yield a page in
            // that language.
            const QString page = QString::fromUtf8(viewer.PageData(url));
            ASSERT_FALSE(page.isEmpty());
            // The page has to define the anchor as a name attribute: for Folders/Add.html#Choose
            // the text name="Choose" is looked for. Without it the page would open but not scroll
            // to the place.
            if (url.hasFragment()) {
                EXPECT_TRUE(page.contains(QStringLiteral("name=\"%1\"").arg(url.fragment())));
            }
            // The Russian manual is a translation, not the English pages again.
            static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}{4,}"));
            // Works both ways: a Russian page needs at least one run of four Cyrillic letters, and
            // an English page must have none.
            EXPECT_EQ(page.contains(cyrillic), language == TLanguager::Russian);
        }
    }
}

TEST_F(HelpViewerTest, IndexAndSearchFindPages)
{
    struct Case {
        int language;
        QString keyword;
        QString word;
    };
    const Case cases[] = {
        {TLanguager::English, QStringLiteral("password"), QStringLiteral("catalogue")},
        {TLanguager::Russian, QStringLiteral("пароль"), QStringLiteral("каталог")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        TLanguager::Instance().SelectLanguage(c.language);
        viewer.ShowIndex();
        QHelpIndexWidget *index = Window().findChild<QHelpIndexWidget *>();
        ASSERT_NE(index, nullptr);
        // Qt fills the index model in the background, so the test runs the event loop until there
        // are enough rows to filter.
        ASSERT_TRUE(QTest::qWaitFor([index] { return index->model()->rowCount() > 20; }, 20000));
        Window().IndexFilter().setText(c.keyword);
        ASSERT_GT(index->model()->rowCount(), 0);
        EXPECT_TRUE(index->model()->index(0, 0).data().toString().startsWith(c.keyword, Qt::CaseInsensitive));
        // Activating the current row follows its link as a user's choice would, which makes the
        // browser leave for the page of that keyword.
        index->setCurrentIndex(index->model()->index(0, 0));
        index->activateCurrentItem();
        EXPECT_TRUE(Shown().path().startsWith(QStringLiteral("/doc/")));
        EXPECT_NE(Shown(), viewer.TopicUrl(QStringLiteral("Global/Introduction.html")));

        // Full text: the query typed on the search page finds pages of this language.
        viewer.ShowSearch();
        auto *query = Window().findChild<QHelpSearchQueryWidget *>();
        ASSERT_NE(query, nullptr);
        QHelpSearchEngine *search = Window().Engine().searchEngine();
        // The spy records only signals sent after its creation, so it has to exist before the
        // first query.
        QSignalSpy finished(search, &QHelpSearchEngine::searchingFinished);
        query->setSearchInput(c.word);
        // The index is built in the background when the help opens: ask until it answers.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (search->searchResultCount() > 0)
                return true;
            // Sends the signal of the widget's own search button, so the query runs through the
            // window's connections. A query made too early finds nothing, hence each attempt waits
            // up to 2 seconds and the whole may take 30.
            emit query->search();
            finished.wait(2000);
            return search->searchResultCount() > 0;
        }, 30000));
        // value(0) gives an empty result for an empty list, which then fails the check of the URL
        // instead of reading out of bounds.
        const QHelpSearchResult first = search->searchResults(0, 1).value(0);
        EXPECT_TRUE(first.url().toString().startsWith(QStringLiteral("qthelp://talvern.quorbis.help/doc/")));
    }
}

// The topic is looked for from the focused control upwards through its parents. onPage has none,
// so page answers with Add.html#Files; offPage sits directly on the dialog and gets Add.html.
TEST_F(HelpViewerTest, F1ShowsTheTopicOfTheNearestNamedControl)
{
    QDialog dialog;
    dialog.setProperty("helpTopic", QStringLiteral("Folders/Add.html"));
    QWidget page(&dialog);
    page.setProperty("helpTopic", QStringLiteral("Folders/Add.html#Files"));
    QLineEdit onPage(&page);
    QLineEdit offPage(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(&page);
    layout->addWidget(&offPage);
    auto *pageLayout = new QVBoxLayout(&page);
    pageLayout->addWidget(&onPage);
    dialog.show();
    QApplication::setActiveWindow(&dialog);

    onPage.setFocus();
    QTest::keyClick(&onPage, Qt::Key_F1);
    EXPECT_EQ(Shown(), viewer.TopicUrl(QStringLiteral("Folders/Add.html#Files")));

    // The help has opened in between, and setFocus takes effect only in the active window.
    QApplication::setActiveWindow(&dialog);
    offPage.setFocus();
    QTest::keyClick(&offPage, Qt::Key_F1);
    EXPECT_EQ(Shown(), viewer.TopicUrl(QStringLiteral("Folders/Add.html")));

    // The title bar's "?" button shows the window's own topic even from a page.
    viewer.ShowContents();
    // Puts a third page in the browser, so the check passes only if the event really changes it.
    Window().Browser().setSource(viewer.TopicUrl(QStringLiteral("Folders/Report.html")));
    QApplication::setActiveWindow(&dialog);
    onPage.setFocus();
    QEvent whatsThis(QEvent::EnterWhatsThisMode);
    QApplication::sendEvent(qApp, &whatsThis);
    EXPECT_EQ(Shown(), viewer.TopicUrl(QStringLiteral("Folders/Add.html")));
    // Add.html#Files and Add.html were registered by F1, and the "?" used the latter again.
    // Report.html went straight to the browser and got no number.
    EXPECT_EQ(viewer.TopicCount(), 2);
}

// A window opened over a modal dialog gets no input unless it is modal itself, but that modality
// must not outlast the dialog. The help is therefore opened twice: by F1 from the dialog, then
// with nothing modal left.
TEST_F(HelpViewerTest, HelpOverAModalDialogTakesInputAndIsFreeAgainLater)
{
    QDialog dialog;
    dialog.setProperty("helpTopic", QStringLiteral("Folders/Total.html"));
    QLineEdit edit(&dialog);
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_F1);
    // The help is above the dialog on the modal stack, so the dialog does not block it.
    EXPECT_EQ(QApplication::activeModalWidget(), &Window());
    EXPECT_EQ(Shown(), viewer.TopicUrl(QStringLiteral("Folders/Total.html")));

    Window().close();
    dialog.close();
    // The stack must be empty here, or the last check could not tell whose modality it sees.
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    viewer.ShowContents();
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // the program's windows stay usable
}
