// The About box: what it shows, how it closes, the drag by its top area and the
// web link.

#include "browser/DialogAbout.h"
#include "shell/SettingsStore.h"
#include "shell/ShrUtils.h"
#include "support/TestPoll.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Stands in for the desktop's browser: keeps the addresses it was asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot, since the URL handler calls it by its name "Open" through the meta-object.
    void Open(const QUrl &url) { opened << url; }
};

// Throws when the label is missing, so callers can use the reference without a null check; the
// exception ends the test as a failure.
QLabel &Label(TDialogAbout &dialog, const char *name)
{
    auto *label = dialog.findChild<QLabel *>(QString::fromLatin1(name));
    if (!label)
        throw std::runtime_error(name);
    return *label;
}

// A left-button event at a point of widget, with its global position, sent the way
// the application delivers it (an ignored event goes on to the parent).
void SendMouse(QWidget &widget, QEvent::Type type, const QPoint &at)
{
    // A press carries the left button in both values. A move has no changed button but the left
    // one still held, and a release has left as the changed button with none held any more.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Saves a picture just when the environment names a folder for it; a normal run writes nothing.
void SavePicture(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QRB_TEST_PICTURES");
    if (!folder.isEmpty())
        widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

TEST(DialogAbout, ShowsTitleVersionAndPictureInAFramelessBox)
{
    TDialogAbout dialog;
    dialog.show();
    EXPECT_EQ(Label(dialog, "lblTitle").text(), QStringLiteral("Talvern Quorbis"));
    EXPECT_EQ(Label(dialog, "lblVersion").text(), GetProgramVersion());
    EXPECT_TRUE(Label(dialog, "lblTitle").font().bold());
    EXPECT_TRUE(Label(dialog, "lblVersion").font().bold());
    EXPECT_FALSE(Label(dialog, "lblInformation").text().isEmpty());
    EXPECT_EQ(dialog.size(), QSize(320, 200));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(QPixmap(QStringLiteral(":/quorbis/AboutBacking.png")).isNull());
    EXPECT_EQ(dialog.property("helpTopic").toString(), QStringLiteral("Global/Introduction.html"));
    SavePicture(dialog, QStringLiteral("about"));
}

// Each case runs the box modally through Execute and compares the code it returns with the
// expected one.
TEST(DialogAbout, ClickOrEnterClosesWithOkEscapeWithCancel)
{
    struct Case {
        const char *what;
        std::function<void(TDialogAbout &)> act;
        int result;
    };
    // The click at (300, 190) lands near the lower right corner of the 320 by 200 box and is sent
    // to the dialog itself, not to a label.
    const Case cases[] = {
        {"click on the notice",
         [](TDialogAbout &d) { QTest::mouseClick(&Label(d, "lblInformation"), Qt::LeftButton); }, QDialog::Accepted},
        {"click on the title", [](TDialogAbout &d) { QTest::mouseClick(&Label(d, "lblTitle"), Qt::LeftButton); },
         QDialog::Accepted},
        {"click on the picture",
         [](TDialogAbout &d) { QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(300, 190)); }, QDialog::Accepted},
        {"Enter", [](TDialogAbout &d) { QTest::keyClick(&d, Qt::Key_Return); }, QDialog::Accepted},
        {"Escape", [](TDialogAbout &d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be set up before Execute, which does not return until the box closes: the poll
        // acts from inside the box's own event loop.
        const TestPoll act([] { return qobject_cast<TDialogAbout *>(QApplication::activeModalWidget()) != nullptr; },
                           [&c] { c.act(*qobject_cast<TDialogAbout *>(QApplication::activeModalWidget())); });
        // A box that did not close ends the case; the timer goes with the case.
        const QObject caseScope;
        QTimer::singleShot(30000, &caseScope, [] {
            if (QWidget *left = QApplication::activeModalWidget())
                left->close();
        });
        // The result alone does not show that the input was delivered, so the poll's Done() is
        // checked as well.
        EXPECT_EQ(TDialogAbout::Execute(nullptr), c.result);
        EXPECT_TRUE(act.Done());
        act.Stop();
    }
}

TEST(DialogAbout, TopAreaDragsTheWindowWithoutClosingIt)
{
    TDialogAbout dialog;
    dialog.move(100, 100);
    dialog.show();
    QLabel &title = Label(dialog, "lblTitle");
    // Moves are compared with the position read after show(), because a window manager may place
    // the window elsewhere than at (100, 100).
    const QPoint start = dialog.pos();
    SendMouse(title, QEvent::MouseButtonPress, QPoint(5, 5));
    SendMouse(title, QEvent::MouseMove, QPoint(45, 35));
    EXPECT_EQ(dialog.pos(), start + QPoint(40, 30));
    // The window has followed the pointer by (40, 30), so the same place on the screen is again
    // (5, 5) inside the label.
    SendMouse(title, QEvent::MouseButtonRelease, QPoint(45, 35) - QPoint(40, 30));
    EXPECT_TRUE(dialog.isVisible()) << "a drag is no click";

    // Below the upper divider a drag moves nothing, and the release closes with OK.
    QLabel &notice = Label(dialog, "lblInformation");
    // The earlier drag moved the window, so the reference position is taken afresh.
    const QPoint placed = dialog.pos();
    SendMouse(notice, QEvent::MouseButtonPress, QPoint(5, 5));
    SendMouse(notice, QEvent::MouseMove, QPoint(45, 35));
    EXPECT_EQ(dialog.pos(), placed);
    SendMouse(notice, QEvent::MouseButtonRelease, QPoint(45, 35));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(DialogAbout, WebLinkOpensTheSettingsAddressAndUnderlinesOnHover)
{
    UrlCatcher catcher;
    // The handler is registered for the whole process and points to a local object, so it is unset
    // at the end of the test. Until then no https address reaches a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    SettingsStore(QStringLiteral("Settings")).WriteString(QStringLiteral("WebPage"), QStringLiteral("https://example.net/q/"));
    TDialogAbout dialog;
    dialog.show();
    QLabel &link = Label(dialog, "lblWebPage");
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_FALSE(link.font().underline());
    // The hover is sent as plain Enter and Leave events, so the result does not depend on where
    // the real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&link, &enter);
    EXPECT_TRUE(link.font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    EXPECT_FALSE(link.font().underline());

    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.net/q/"))});
    EXPECT_TRUE(dialog.isVisible()) << "the link opens the page, it does not close the box";

    // The setting is shared with the other tests of this program. Removing it restores the initial
    // state and also shows the built-in address that applies without it.
    SettingsStore(QStringLiteral("Settings")).Remove(QStringLiteral("WebPage"));
    EXPECT_EQ(TDialogAbout::WebPageAddress(), QStringLiteral("https://quorbis.example.org/"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

} // namespace

#include "DialogAboutTest.moc"
