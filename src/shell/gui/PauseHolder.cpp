/*
 * Shows that the program is busy: a wait cursor at once and, for waits that ask for it, a small
 * animated box after three seconds. BeginWait and EndWait may come from other threads and are
 * handed to the holder's own thread, where the counters are changed. m_depth counts nested waits
 * and m_suspended nested suspensions; the override cursor is in force just while the first is
 * above 0 and the second is 0. Each Begin needs its End, and each Suspend its Resume.
 */
#include "shell/gui/PauseHolder.h"

#include "shell/ThreadHandOff.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <algorithm>

namespace quorbis {

namespace {

constexpr int kBoxWidth = 160;
constexpr int kBoxHeight = 40;

// One frame of the program's wait animation: a ring with one bright quarter.
void DrawFrame(QPainter &painter, const QRect &area, int frame)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A 32 pixel area gives a ring 22 pixels across, which leaves room for the 5 pixel pen.
    const QRectF ring = QRectF(area).adjusted(5, 5, -5, -5);
    painter.setPen(QPen(QColor(200, 200, 190), 5));
    painter.drawEllipse(ring);
    painter.setPen(QPen(QColor(40, 90, 160), 5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. Frame 0 runs
    // from 90 degrees down to 0, frame 1 from 0 to -90, so the bright quarter moves clockwise.
    painter.drawArc(ring, (90 - frame * 90) * 16, -90 * 16);
    painter.restore();
}

} // namespace

PauseBox::PauseBox(QString text, const QRect &reference) : m_text(std::move(text))
{
    setObjectName(QStringLiteral("PauseHolderWindow"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(245.0 / 255.0);
    setCursor(Qt::WaitCursor);
    // 160 pixels, wider when the text needs more room in this font (40 pixels at the
    // right hold the icon; a few more keep the text off the edge).
    const int width = std::max(kBoxWidth, fontMetrics().horizontalAdvance(m_text) + 40 + 12);
    // Centres the box on reference: with left 100 and width 1000, a 160 pixel box starts at 100 +
    // 420 = 520.
    setGeometry(reference.left() + (reference.width() - width) / 2,
                reference.top() + (reference.height() - kBoxHeight) / 2, width, kBoxHeight);
    connect(&m_animation, &QTimer::timeout, this, [this] {
        // Four frames of 500 ms make one turn in two seconds.
        m_frame = (m_frame + 1) % 4;
        update();
    });
    m_animation.start(500);
}

void PauseBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 240));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    const QRect textArea(0, 0, width() - 40, height());
    painter.setPen(Qt::black);
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    // In a 160 pixel box textArea.right() is 119, so the icon covers columns 123 to 154.
    DrawFrame(painter, QRect(textArea.right() + 4, 4, 32, 32), m_frame);
}

TPauseHolder::TPauseHolder(std::function<QString()> text, std::function<QWidget *()> window)
    : m_text(std::move(text)), m_window(std::move(window))
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(3000);
    connect(&m_delay, &QTimer::timeout, this, &TPauseHolder::ShowBox);
    SetWaitIndicator(this);
}

TPauseHolder::~TPauseHolder()
{
    SetWaitIndicator(nullptr);
    // Qt stacks override cursors, so this restores one just when this object still has one set.
    if (m_depth > 0 && m_suspended == 0)
        QApplication::restoreOverrideCursor();
}

void TPauseHolder::BeginWait(bool showWindow)
{
    if (QThread::currentThread() == thread())
        BeginOnUi(showWindow);
    else
        PostCall(this, [this, showWindow] { BeginOnUi(showWindow); });
}

void TPauseHolder::EndWait()
{
    if (QThread::currentThread() == thread())
        EndOnUi();
    else
        PostCall(this, [this] { EndOnUi(); });
}

void TPauseHolder::BeginOnUi(bool showWindow)
{
    // The outermost wait sets the cursor; nested ones merely raise the count.
    if (m_depth == 0 && m_suspended == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    ++m_depth;
    // Stays set until the last wait ends, even if the wait that asked for the box ends sooner.
    m_boxWanted = m_boxWanted || showWindow;
    // A running delay is not restarted, so the three seconds count from the first wait that wanted
    // the box.
    if (showWindow && !m_box && !m_delay.isActive() && m_suspended == 0)
        m_delay.start();
}

void TPauseHolder::EndOnUi()
{
    // An end without a begin is ignored, which keeps the count from going below 0.
    if (m_depth == 0)
        return;
    if (--m_depth > 0)
        return;
    // During a suspension the cursor has already been restored, and a second restore would remove
    // someone else's.
    if (m_suspended == 0)
        QApplication::restoreOverrideCursor();
    m_boxWanted = false;
    m_delay.stop();
    m_box.reset();
}

void TPauseHolder::Suspend()
{
    // The count rises even with no wait active, so a wait begun during the suspension shows
    // nothing until Resume.
    if (m_suspended++ > 0 || m_depth == 0)
        return;
    QApplication::restoreOverrideCursor();
    m_delay.stop();
    m_box.reset();
}

void TPauseHolder::Resume()
{
    if (m_suspended == 0 || --m_suspended > 0 || m_depth == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The delay starts afresh, so the box returns three seconds after the suspension ends.
    if (m_boxWanted)
        m_delay.start();
}

void TPauseHolder::ShowBox()
{
    // Asked for at the moment of showing, so the box follows the window then current; without a
    // usable one it is centred on the primary screen.
    QWidget *window = m_window ? m_window() : nullptr;
    QRect reference = window ? window->frameGeometry() : QRect();
    if (reference.isEmpty() && QGuiApplication::primaryScreen())
        reference = QGuiApplication::primaryScreen()->availableGeometry();
    m_box = std::make_unique<PauseBox>(m_text ? m_text() : QString(), reference);
    m_box->show();
}

} // namespace quorbis
