// The main window with catalogues on a real database server of the test's own:
// opened by address, the server dialog's failures, the server going away.

#include "BrowserWindow.h"
#include "catalogue/CatalogueAddress.h"
#include "catalogue/QORBDatabase.h"
#include "catalogue/ServerLogins.h"
#include "catalogue/gui/ServerDialog.h"
#include "entry/QORBFile.h"
#include "shell/ErrorReport.h"
#include "shell/Languager.h"
#include "support/PrivateEngineServer.h"
#include "tools/gui/DialogCompress.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QSpinBox>
#include <memory>
#include <string_view>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Drives the real main window against a private database server and checks its title, folder tree
// and messages. The server is started once for the suite and gets one catalogue with two folders;
// before each test it is started again if need be and the stored login is dropped. The window does
// its work in requests that finish later, so the tests trigger something and then wait for a
// condition. Dialogs and message boxes that come up meanwhile are answered by polls, which are set
// up before the action that brings them.
const QString kUser = QLatin1String(PrivateEngineServer::kUser);
const QString kPassword = QLatin1String(PrivateEngineServer::kPassword);

// The fatal questions asked meanwhile (answered No), so that a test can tell that
// a lost server was not taken for a fault of the program.
class FatalQuestions {
public:
    FatalQuestions()
    {
        // The handler captures this, so the object cannot be copied, and the destructor has to put
        // the earlier handler back before the list goes.
        m_before = SetFatalQuestionHandler([this](const QString &entry) {
            // The lock allows the question to be asked on another thread than the one that reads
            // the list.
            const QMutexLocker lock(&m_lock);
            m_asked << entry;
            return false;
        });
    }
    ~FatalQuestions() { SetFatalQuestionHandler(m_before); }
    FatalQuestions(const FatalQuestions &) = delete;
    FatalQuestions &operator=(const FatalQuestions &) = delete;
    QStringList Asked() const
    {
        // The copy to return is made while the lock is still held.
        const QMutexLocker lock(&m_lock);
        return m_asked;
    }

private:
    FatalQuestionHandler m_before;
    mutable QMutex m_lock;
    QStringList m_asked;
};

// Takes the text from the language table and puts the address in its place marker, so the expected
// message follows the language in use.
QString Message(const char *key, const QString &address)
{
    return TLanguager::Instance().GetText(QString::fromLatin1(key)).arg(address);
}

class ServerWindowTest : public ::testing::Test {
protected:
    // A failure here is kept as text in s_startError and the rest is left undone; SetUp then fails
    // each test with that text and the server's log.
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<PrivateEngineServer>();
        s_startError = s_server->Start();
        if (!s_startError.isEmpty())
            return;
        s_address = s_server->Address(s_server->DataFolder() + QStringLiteral("/Shared.qrb"));
        // Logins are kept by server, not by catalogue, so the key is the server part of the
        // address.
        s_serverName = CatalogueAddress::Parse(s_address)->Server();
        // Neither CreateDatabase nor Open takes a user or password, so the login has to be stored
        // before both.
        ServerLogins::Set(s_serverName, {kUser, kPassword});
        if (!TQORBDatabase::CreateDatabase(s_address)) {
            s_startError = QStringLiteral("the catalogue could not be made on the server");
            return;
        }
        TQORBDatabase db;
        if (!db.Open(s_address)) {
            s_startError = QStringLiteral("the catalogue on the server could not be opened");
            return;
        }
        // CreateEntry gives the ID, and WriteEntry stores the name and attribute set on the
        // record. ShowsTheCatalogue counts on exactly these two folders.
        for (const char *name : {"Archive", "Photos"}) {
            FilePtr folder = TQORBFile::Acquire(db.CreateEntry(0));
            folder->Name = QString::fromLatin1(name);
            folder->Attributes = faDirectory;
            db.WriteEntry(*folder);
        }
        db.Close();
        // The tests begin without a login; those that need one store it themselves.
        ServerLogins::Forget(s_serverName);
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        // The server object exists even when its start failed, so its log can be read here.
        ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString() << "\n" << s_server->Log().toStdString();
        // A test that killed the server leaves it to the next one running again.
        ASSERT_EQ(s_server->Start(), QString());
        ServerLogins::Forget(s_serverName);
        ShowActive(m_window);
    }
    void TearDown() override
    {
        // Closing goes on in the background, so the window has to settle before the login is
        // dropped and the window destroyed.
        m_window.CloseDatabase();
        EXPECT_TRUE(Settle(m_window));
        ServerLogins::Forget(s_serverName);
    }

    // Waits until the window shows the server catalogue with its two folders.
    bool ShowsTheCatalogue()
    {
        return QTest::qWaitFor(
            [this] {
                // The root item is null until the tree is filled, so it is tested before its rows
                // are counted. The open flag alone would not do: the folders may still be on their
                // way.
                const QStandardItem *root = FolderModel(m_window).item(0);
                return m_window.IsDatabaseOpen() && root && root->rowCount() == 2 && m_window.Catalogue().Pending() == 0;
            },
            60000);
    }

    // Answers the next server dialogs in turn with the fields given, one dialog for
    // each password (port -1: as shown); shown gets "user|password" as each showed them.
    static TestPoll FillServerDialogs(const QString &host, int port, const QString &path, QStringList passwords,
                                      QStringList *shown = nullptr, bool create = false)
    {
        // Shared, so that every copy of the poll's function takes from the same list. With two
        // passwords the first dialog takes one and the poll goes on; the second takes the last and
        // the poll is done.
        auto left = std::make_shared<QStringList>(std::move(passwords));
        return TestPoll([host, port, path, left, shown, create] {
            auto *dialog = qobject_cast<ServerDialog *>(QApplication::activeModalWidget());
            if (!left->isEmpty() && dialog && dialog->isVisible()) {
                const auto edit = [dialog](const char *name) {
                    return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
                };
                // Read before the fields are overwritten, so it holds what the dialog offered by
                // itself.
                if (shown)
                    *shown << edit("user")->text() + QLatin1Char('|') + edit("password")->text();
                edit("host")->setText(host);
                if (port >= 0)
                    dialog->findChild<QSpinBox *>(QStringLiteral("port"))->setValue(port);
                edit("path")->setText(path);
                edit("user")->setText(kUser);
                // The password leaves the list before the click, so the list already tells what is
                // left if the click brings up another dialog.
                edit("password")->setText(left->takeFirst());
                dialog->findChild<QCheckBox *>(QStringLiteral("create"))->setChecked(create);
                dialog->findChild<QAbstractButton *>(QStringLiteral("btnOK"))->click();
            }
            return left->isEmpty();
        });
    }

    // A name that the window does not have gives null, and the callers use the result unchecked.
    QAction *Action(const char *name) { return m_window.findChild<QAction *>(QString::fromLatin1(name)); }

    static std::unique_ptr<PrivateEngineServer> s_server;
    static QString s_startError;
    static QString s_address;
    static QString s_serverName;
    // GoogleTest makes a new fixture for each test, so each has its own window, while the static
    // members above are shared.
    TDialogMain m_window;
};

std::unique_ptr<PrivateEngineServer> ServerWindowTest::s_server;
QString ServerWindowTest::s_startError;
QString ServerWindowTest::s_address;
QString ServerWindowTest::s_serverName;

TEST_F(ServerWindowTest, TheStartUpAddressOpensTheCatalogueNamedByItInTitleAndStatusBar)
{
    // SetUp dropped the login, and nothing here would fill in a server dialog.
    ServerLogins::Set(s_serverName, {kUser, kPassword});
    m_window.HandleStartup({s_address});
    ASSERT_TRUE(ShowsTheCatalogue());
    EXPECT_EQ(m_window.windowTitle(), s_address + QStringLiteral(" - Talvern Quorbis"));
    EXPECT_EQ(FindChild<QLabel>(m_window, "sbarStatusServer").text(), s_address);
    EXPECT_TRUE(FindChild<QLabel>(m_window, "sbarStatusServer").isVisible());
    // The root is captioned with the file name without its extension: Shared.qrb gives Shared.
    EXPECT_EQ(FolderModel(m_window).item(0)->text(), QStringLiteral("Shared"));
    EXPECT_EQ(ChildCaptions(FolderModel(m_window).item(0)), (QStringList{QStringLiteral("Archive"), QStringLiteral("Photos")}));

    // Closed, it is offered in Recent under its address, and opens from there again.
    m_window.CloseDatabase();
    ASSERT_TRUE(Settle(m_window));
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Talvern Quorbis"));
    EXPECT_FALSE(FindChild<QLabel>(m_window, "sbarStatusServer").isVisible());
    ASSERT_EQ(m_window.Recents().value(0), s_address);
    // With no argument the window opens the first recent entry, which the assertion above has just
    // confirmed.
    m_window.HandleStartup({});
    ASSERT_TRUE(ShowsTheCatalogue());
    EXPECT_EQ(m_window.windowTitle(), s_address + QStringLiteral(" - Talvern Quorbis"));
}

// Each failure has its own message; a refused login is forgotten and the dialog
// comes again (user kept, password empty), the others end there.
TEST_F(ServerWindowTest, TheServerDialogTellsEachFailureAndAsksAgainAfterARefusedLogin)
{
    const QString path = s_server->DataFolder() + QStringLiteral("/Shared.qrb");
    struct Case {
        const char *what;
        QString host;
        int port;
        QString path;
        QString password;
        const char *key;
    };
    // Each case spoils one thing and leaves the others right: the password, then the path, then
    // the port.
    const Case cases[] = {
        {"wrong password", QStringLiteral("127.0.0.1"), s_server->Port(), path, QStringLiteral("wrong"), "msgErrServerLogin"},
        {"no such catalogue", QStringLiteral("127.0.0.1"), s_server->Port(), s_server->DataFolder() + QStringLiteral("/None.qrb"),
         kPassword, "msgErrServerCatalogue"},
        {"nothing listening", QStringLiteral("127.0.0.1"), 1, path, kPassword, "msgErrServerNotListening"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Made from the same fields that go into the dialog, because the message names this
        // address.
        const QString address = CatalogueAddress::Make(c.host, c.port, c.path).Name();
        // A string_view compares the characters; two plain char pointers would compare addresses.
        const bool refused = std::string_view(c.key) == "msgErrServerLogin";
        QStringList shown;
        QStringList dialogs;
        // After a refused login the dialog comes back: then with the right password.
        const TestPoll fill = FillServerDialogs(c.host, c.port, c.path,
                                                refused ? QStringList{c.password, kPassword} : QStringList{c.password},
                                                &dialogs);
        const TestPoll boxes = AnswerMessageBoxes({QMessageBox::Ok}, &shown);
        // The dialog may hold this call until it is answered, so both polls are already running.
        Action("actDatabaseServer")->trigger();
        ASSERT_TRUE(boxes.Wait(60000));
        // Comparing the whole list also catches a second message.
        EXPECT_EQ(shown, QStringList{Message(c.key, address)});
        if (refused) {
            ASSERT_TRUE(fill.Wait(60000));
            // Entry 1 is what the second dialog showed: the user, the bar, and nothing after it.
            EXPECT_EQ(dialogs.value(1), kUser + QLatin1Char('|'));
            ASSERT_TRUE(ShowsTheCatalogue());
            // Closed again so that the checks after this block hold for every case and the next
            // one starts without a catalogue.
            m_window.CloseDatabase();
        }
        ASSERT_TRUE(Settle(m_window, 60000));
        EXPECT_FALSE(m_window.IsDatabaseOpen());
        EXPECT_TRUE(fill.Done());
    }
}

TEST_F(ServerWindowTest, TheServerDialogMakesANewCatalogueThereAndOpensIt)
{
    const QString path = s_server->DataFolder() + QStringLiteral("/Made.qrb");
    const QString address = CatalogueAddress::Make(QStringLiteral("127.0.0.1"), s_server->Port(), path).Name();
    const TestPoll fill = FillServerDialogs(QStringLiteral("127.0.0.1"), s_server->Port(), path, {kPassword}, nullptr, true);
    Action("actDatabaseServer")->trigger();
    ASSERT_TRUE(fill.Wait(60000));
    // ShowsTheCatalogue cannot be used here: it waits for two folders, and a new catalogue has
    // none.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.IsDatabaseOpen() && m_window.Catalogue().Pending() == 0; }, 60000));
    EXPECT_EQ(m_window.Catalogue().FileName(), address);
    EXPECT_EQ(FolderModel(m_window).item(0)->text(), QStringLiteral("Made"));
    EXPECT_EQ(FolderModel(m_window).item(0)->rowCount(), 0);
}

TEST_F(ServerWindowTest, CompressOfAServerCatalogueSaysItIsLeftToTheServersMachine)
{
    // With a valid login stored, the message cannot be about a refused one.
    ServerLogins::Set(s_serverName, {kUser, kPassword});
    TDialogCompress dialog;
    dialog.SetFileName(s_address);
    dialog.show();
    std::vector<ShownBox> shown;
    const TestPoll boxes = AnswerMessageBoxes({QMessageBox::Ok}, nullptr, &shown);
    Child<QPushButton>(dialog, "btnStart")->click();
    // Both are awaited, because not running is also true before the work begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsRunning() && !shown.empty(); }, 60000));
    EXPECT_EQ(shown.front().text.toStdString(), Message("msgErrServerTool", s_address).toStdString());
}

TEST_F(ServerWindowTest, TheServerGoingAwayClosesTheCatalogueWithOneMessageAndTheWindowOpensItAgain)
{
    // Made first, so it covers the whole test and is destroyed after the polls.
    const FatalQuestions fatal;
    ServerLogins::Set(s_serverName, {kUser, kPassword});
    m_window.HandleStartup({s_address});
    ASSERT_TRUE(ShowsTheCatalogue());

    // The catalogue is still open in the window; the loss shows when the window next asks the
    // server for something.
    s_server->Kill();
    std::vector<ShownBox> shown;
    // A second box, if any came, would be answered too and seen.
    const TestPoll boxes = AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::Ok}, nullptr, &shown);
    FolderView(m_window).setFocus();
    // Child 1 is Photos. Selecting it and refreshing give the window reasons to ask the server,
    // and more than one request may fail.
    FolderView(m_window).setCurrentIndex(FolderModel(m_window).item(0)->child(1)->index());
    Action("actViewRefresh")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty() && !m_window.IsDatabaseOpen(); }, 60000));
    ASSERT_TRUE(Settle(m_window, 60000));
    // Time for a cascade to show itself, had there been one.
    QTest::qWait(1500);
    // One answer should still be unused, so the poll would not end by itself.
    boxes.Stop();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown.front().text.toStdString(), Message("msgErrServerLost", s_address).toStdString());
    // The wait indicator has to be gone by the time the message shows.
    EXPECT_FALSE(shown.front().busyCursor);
    EXPECT_EQ(shown.front().icon, QMessageBox::Warning);
    EXPECT_TRUE(fatal.Asked().isEmpty()) << fatal.Asked().join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Talvern Quorbis"));
    EXPECT_EQ(FolderModel(m_window).rowCount(), 0);

    // The server back, the same window opens the catalogue again.
    ASSERT_EQ(s_server->Start(), QString());
    // No login is stored again, so the one from the start of the test has to outlast the lost
    // connection, and the restarted server has to answer at the same address.
    m_window.HandleStartup({s_address});
    ASSERT_TRUE(ShowsTheCatalogue());
    EXPECT_EQ(m_window.windowTitle(), s_address + QStringLiteral(" - Talvern Quorbis"));
}

} // namespace
