/*
 * Shows a small frameless modal window that paints its own background and edge and closes on a
 * click. Without a title bar it has to tell a click from a drag itself: the press records where
 * things stood, the move decides whether it is a drag, and the release closes the window only if
 * it was not. The web page label is kept out of this by an event filter, which takes its presses
 * and releases before the window can see them. The constructor sets the font first, because the
 * labels derive theirs from it.
 */
#include "browser/DialogAbout.h"

#include "shell/ErrorReport.h"
#include "shell/SettingsStore.h"
#include "shell/ShrUtils.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/LanguagerForms.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <qdrawutil.h>

namespace quorbis {

namespace {

const char kTagExecute[] = "{B6F0D3A8-27C4-4E95-8A1D-F49E6C0372B5}";
const char kTagWebPage[] = "{5D83E1C7-A06F-4B2D-93E8-1C7F4A25D960}";

const char kHelpTopic[] = "Global/Introduction.html";
const char kWebPageSetting[] = "WebPage";
const char kDefaultWebPage[] = "https://quorbis.example.org/";
const char kBackingPicture[] = ":/quorbis/AboutBacking.png";
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr double kOpacity = 245.0 / 255.0;
const QColor kLinkColour(0, 0, 128); // navy
const QColor kTextColour(24, 34, 52);

// The delta is in points and is added to the base size: a 10 point base with a delta of 5 gives 15
// points. The base must have its size in points, as pointSizeF gives -1 for a font sized in
// pixels.
QFont BoldArial(const QFont &base, int pointSizeDelta)
{
    QFont font(base);
    // Arial where it is installed; otherwise the font matcher takes the default sans.
    font.setFamilies({QStringLiteral("Arial"), base.family()});
    font.setBold(true);
    font.setPointSizeF(base.pointSizeF() + pointSizeDelta);
    return font;
}

void SetupDivider(QFrame &line, const char *name)
{
    line.setObjectName(QString::fromLatin1(name));
    line.setFrameShape(QFrame::HLine);
    line.setFrameShadow(QFrame::Sunken);
}

} // namespace

TDialogAbout::TDialogAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_backing(QString::fromLatin1(kBackingPicture))
{
    setObjectName(QStringLiteral("DialogAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    setWindowOpacity(kOpacity); // ignored where the windowing system cannot blend windows
    // The texts lie on the light picture, whatever colours the desktop's theme has.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, kTextColour);
    setPalette(colours);
    BuildLabels();
    TranslateForm(*this);
    // Not a language text: the program's name and the build's version.
    m_title.setText(QStringLiteral("Talvern Quorbis"));
    m_version.setText(GetProgramVersion());
}

// The dialog is a local inside the guarded call, so it is gone once exec returns, and the dialog's
// result code is what the lambda hands to Guarded.
int TDialogAbout::Execute(QWidget *parent)
{
    return Guarded(kTagExecute, [&] {
        TDialogAbout dialog(parent);
        return dialog.exec();
    });
}

QString TDialogAbout::HelpTopic() const
{
    return QString::fromLatin1(kHelpTopic);
}

// A setting that is missing or holds only spaces gives the default address. The setting is read at
// each call, so a click uses the current value even if the tooltip was filled in earlier.
QString TDialogAbout::WebPageAddress()
{
    const SettingsStore settings(QStringLiteral("Settings"), SettingsStore::Mode::ReadOnly);
    const QString address = settings.ReadString(QString::fromLatin1(kWebPageSetting)).trimmed();
    return address.isEmpty() ? QString::fromLatin1(kDefaultWebPage) : address;
}

// The labels and dividers are members, and setLayout only makes them children of the window; the
// layouts are on the heap and pass to their new parent at each release.
void TDialogAbout::BuildLabels()
{
    m_title.setObjectName(QStringLiteral("lblTitle"));
    m_title.setFont(BoldArial(font(), 5));
    m_version.setObjectName(QStringLiteral("lblVersion"));
    m_version.setFont(BoldArial(font(), 0));
    SetupDivider(m_dividerTop, "bvlDividerTop");
    m_information.setObjectName(QStringLiteral("lblInformation"));
    m_information.setWordWrap(true);
    m_information.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_information.setText(QStringLiteral("Copyright \u00a9 the Talvern Quorbis authors. This program is provided "
                                         "as is, without warranty of any kind; the authors are not liable for "
                                         "any damage arising from its use."));
    SetupDivider(m_dividerBottom, "bvlDividerBottom");
    m_webPage.setObjectName(QStringLiteral("lblWebPage"));
    m_webPage.setText(QStringLiteral("Visit the program's web page"));
    m_webPage.setToolTip(WebPageAddress());
    m_webPage.setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = m_webPage.palette();
    linkPalette.setColor(QPalette::WindowText, kLinkColour);
    m_webPage.setPalette(linkPalette);
    // Needed for the underline and the click: a plain label does nothing with either.
    m_webPage.installEventFilter(this);

    auto heading = std::make_unique<QVBoxLayout>();
    heading->setSpacing(0);
    heading->addWidget(&m_title);
    heading->addWidget(&m_version);
    auto link = std::make_unique<QHBoxLayout>();
    link->addWidget(&m_webPage);
    link->addStretch(1);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(16, 12, 16, 10);
    layout->addLayout(heading.release());
    layout->addWidget(&m_dividerTop);
    // The only stretch in the column, so the information text takes all the spare height of the
    // fixed window.
    layout->addWidget(&m_information, 1);
    layout->addWidget(&m_dividerBottom);
    layout->addLayout(link.release());
    setLayout(layout.release());
}

void TDialogAbout::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // If the picture could not be loaded, the palette's window colour fills the area; otherwise
    // the picture is scaled to the window.
    if (m_backing.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawPixmap(rect(), m_backing);
    qDrawShadePanel(&painter, rect(), palette(), false, 1); // the raised outer edge
    QDialog::paintEvent(event);
}

void TDialogAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QApplication::beep();
}

void TDialogAbout::keyPressEvent(QKeyEvent *event)
{
    // The Enter key of the number pad carries KeypadModifier, so it has to be let through as well.
    // Enter with Shift or Ctrl goes on to QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            accept();
            return;
        }
    }
    QDialog::keyPressEvent(event); // Escape rejects
}

void TDialogAbout::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_moved = false;
    // Kept in screen coordinates, because the window moves under the pointer during a drag and
    // local ones would shift with it.
    m_pressAt = event->globalPosition().toPoint();
    m_windowAtPress = pos();
    // Presses on the labels arrive here too; the place is judged in the window's terms.
    m_inDragArea = mapFromGlobal(m_pressAt).y() < m_dividerTop.geometry().top();
    event->accept();
}

void TDialogAbout::mouseMoveEvent(QMouseEvent *event)
{
    // Below the divider m_moved stays false, so a press there closes the window on release however
    // far the pointer went.
    if (!m_pressed || !m_inDragArea)
        return;
    const QPoint offset = event->globalPosition().toPoint() - m_pressAt;
    // The threshold counts only until the drag has begun; after that the window follows even back
    // to its starting place.
    if (!m_moved && offset.manhattanLength() < QApplication::startDragDistance())
        return;
    m_moved = true;
    // Always reckoned from the press, so no error adds up: pressed at (500, 300) with the window
    // at (400, 250), a pointer at (530, 310) puts it at (430, 260).
    move(m_windowAtPress + offset);
}

void TDialogAbout::mouseReleaseEvent(QMouseEvent *event)
{
    // A release whose press never came to the window must not close it.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (!m_moved)
        accept(); // a click anywhere closes with OK; a drag only moves the window
}

bool TDialogAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_webPage)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        SetLinkUnderlined(true);
        // Leaving the switch passes the event on, so the label still handles it.
        break;
    case QEvent::Leave:
        SetLinkUnderlined(false);
        break;
    case QEvent::MouseButtonPress:
        return true; // the link's own: no click of the window
    case QEvent::MouseButtonRelease:
        // A press on the link that is let go outside it opens nothing, so the user can still
        // change their mind.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && m_webPage.rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            RunCommand(kTagWebPage, [] { QDesktopServices::openUrl(QUrl(WebPageAddress())); });
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TDialogAbout::SetLinkUnderlined(bool underlined)
{
    // Starts from the label's present font, so only the underline changes.
    QFont linkFont = m_webPage.font();
    linkFont.setUnderline(underlined);
    m_webPage.setFont(linkFont);
}

} // namespace quorbis
