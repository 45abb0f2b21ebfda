// The password dialog in both modes, and a protected catalogue opened by the main
// window (the request comes from the worker thread that opens the catalogue).

#include "BrowserCatalogue.h"
#include "BrowserWindow.h"
#include "catalogue/gui/DialogPassword.h"
#include "catalogue/QORBDatabase.h"
#include "shell/gui/PauseHolder.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Types into the password dialog's fields by name and presses OK once it is up;
// whileShown runs first, with the dialog up.
TestPoll FillNextPasswordDialog(std::initializer_list<std::pair<const char *, const char *>> fields,
                                bool cancel = false, std::function<void()> whileShown = {})
{
    const std::vector<std::pair<const char *, const char *>> values(fields);
    return TestPoll([] { return qobject_cast<TDialogPassword *>(QApplication::activeModalWidget()) != nullptr; },
                    [values, cancel, whileShown] {
                        auto *dialog = qobject_cast<TDialogPassword *>(QApplication::activeModalWidget());
                        if (whileShown)
                            whileShown();
                        for (const auto &[name, text] : values)
                            dialog->findChild<QLineEdit *>(QString::fromUtf8(name))->setText(QString::fromUtf8(text));
                        dialog->findChild<QPushButton *>(QString::fromUtf8(cancel ? "btnCancel" : "btnOK"))->click();
                    });
}

TEST(DialogPassword, CreateModeChecksConfirmationAndEmptyPassword)
{
    QString password;
    // A differing confirmation is refused and the dialog stays; the second OK passes.
    QStringList messages;
    FillNextPasswordDialog({{"dxedtPasswordCreate", "secret"}, {"dxedtPasswordConfirm", "Secret"}});
    AnswerMessageBoxes({QMessageBox::Ok}, &messages);
    // Once the box about the differing confirmation is answered, the dialog is there again.
    const TestPoll second([&messages] { return !messages.isEmpty(); },
                          [] { FillNextPasswordDialog({{"dxedtPasswordConfirm", "secret"}}); });
    EXPECT_TRUE(TDialogPassword::ExecuteCreate(QStringLiteral("/c/a.qrb"), password));
    EXPECT_EQ(password, QStringLiteral("secret"));
    EXPECT_EQ(messages.size(), 1);

    // An empty password asks; Yes accepts it.
    FillNextPasswordDialog({});
    AnswerMessageBoxes({QMessageBox::Yes});
    EXPECT_TRUE(TDialogPassword::ExecuteCreate(QStringLiteral("/c/a.qrb"), password));
    EXPECT_TRUE(password.isEmpty());

    FillNextPasswordDialog({{"dxedtPasswordCreate", "x"}}, true);
    EXPECT_FALSE(TDialogPassword::ExecuteCreate(QStringLiteral("/c/a.qrb"), password));
}

TEST(DialogPassword, ModesShowTheirPanelAndLimits)
{
    TDialogPassword create(TDialogPassword::Mode::Create, QStringLiteral("/c/a.qrb"));
    create.show();
    EXPECT_TRUE(create.findChild<QWidget *>(QStringLiteral("pnlCreate"))->isVisible());
    EXPECT_FALSE(create.findChild<QWidget *>(QStringLiteral("pnlRequest"))->isVisible());
    EXPECT_EQ(create.findChild<QLineEdit *>(QStringLiteral("dxedtPasswordCreate"))->maxLength(), 32);
    EXPECT_EQ(create.findChild<QLineEdit *>(QStringLiteral("dxedtDatabase"))->text(), QStringLiteral("/c/a.qrb"));
    TDialogPassword request(TDialogPassword::Mode::Request, QStringLiteral("/c/a.qrb"));
    request.show();
    EXPECT_TRUE(request.findChild<QWidget *>(QStringLiteral("pnlRequest"))->isVisible());
    EXPECT_EQ(request.findChild<QLineEdit *>(QStringLiteral("dxedtPasswordRequest"))->echoMode(), QLineEdit::Password);
}

TEST(DialogPassword, MainWindowOpensAProtectedCatalogue)
{
    const BrowserCatalogue catalogue = MakeBrowserCatalogue(QStringLiteral("protected"));
    {
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(catalogue.fileName));
        db.SetPassword(QStringLiteral("open sesame"));
    }
    TDialogMain window;
    ShowActive(window);

    FillNextPasswordDialog({{"dxedtPasswordRequest", "wrong"}});
    EXPECT_EQ(OpenAndSettle(window, catalogue.fileName), TDialogMain::OpenResult::PasswordRefused);
    EXPECT_FALSE(window.IsDatabaseOpen());

    FillNextPasswordDialog({}, true); // Cancel counts as the empty password
    EXPECT_EQ(OpenAndSettle(window, catalogue.fileName), TDialogMain::OpenResult::PasswordRefused);

    // The wait steps aside while the password is asked: no hourglass, no busy box.
    bool cursorWhileAsked = true;
    bool boxWhileAsked = true;
    const TestPoll asked = FillNextPasswordDialog({{"dxedtPasswordRequest", "open sesame"}}, false, [&] {
        cursorWhileAsked = QApplication::overrideCursor() != nullptr;
        boxWhileAsked = FindChild<TPauseHolder>(window, "PauseHolder").BoxVisible();
    });
    FindChild<TPauseHolder>(window, "PauseHolder").SetDelay(1);
    EXPECT_EQ(OpenAndSettle(window, catalogue.fileName), TDialogMain::OpenResult::Opened);
    EXPECT_TRUE(asked.Done());
    EXPECT_FALSE(cursorWhileAsked);
    EXPECT_FALSE(boxWhileAsked);
    EXPECT_EQ(FolderModel(window).item(0)->rowCount(), 5);
}

} // namespace
