#include "shell/gui/Trayer.h"

#include "shell/Languager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSessionManager>
#include <QWidget>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace quorbis {

namespace {

const QString kTitle = QStringLiteral("Talvern Quorbis");

// A worker in the tray runs at this much lower priority ("below normal").
constexpr int kNiceStep = 5;

// Frame k of the animation: a disc whose bright sector has turned by k quarters.
QIcon MakeFrame(int frame)
{
    constexpr int kSize = 32;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(1, 1, kSize - 2, kSize - 2);
    painter.setPen(QPen(QColor(40, 60, 110), 1.5));
    painter.setBrush(QColor(120, 150, 210));
    painter.drawEllipse(disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 240, 255));
    painter.drawPie(disc, (90 - frame * 90) * 16, -60 * 16); // Qt counts 1/16 degrees
    painter.setBrush(QColor(40, 60, 110));
    painter.drawEllipse(QPointF(kSize / 2.0, kSize / 2.0), 4, 4);
    return QIcon(pixmap);
}

// Whether this process may set a thread's nice value back to nice (RLIMIT_NICE, or
// the right to raise priorities at all).
bool CanRaiseNiceTo(int nice)
{
    if (geteuid() == 0)
        return true;
    rlimit limit {};
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
        return false;
    const auto ceiling = static_cast<rlim_t>(20 - nice); // the limit's scale: 1..40 for 19..-20
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= ceiling;
}

// The scheduler's niceness of a thread of this process, or false when it cannot be read.
bool ReadNice(long thread, int &nice)
{
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (value == -1 && errno != 0)
        return false;
    nice = value;
    return true;
}

} // namespace

TTrayer::TTrayer(bool trayAvailable, QObject *parent) : QObject(parent), m_trayAvailable(trayAvailable)
{
    for (int frame = 0; frame < kFrames; ++frame)
        m_frames[static_cast<std::size_t>(frame)] = MakeFrame(frame);
    m_menu.setObjectName(QStringLiteral("mnuTray"));
    m_restoreItem = m_menu.addAction(QString());
    m_restoreItem->setObjectName(QStringLiteral("miTrayRestore"));
    connect(m_restoreItem, &QAction::triggered, this, [this] { RestoreFromTray(); });
    m_stopItem = m_menu.addAction(QString());
    m_stopItem->setObjectName(QStringLiteral("miTrayStop"));
    connect(m_stopItem, &QAction::triggered, this, [this] { OnStop(); });
    // The session is ending: the windows come back, and the first request is refused
    // where the session allows it, so the user sees the running operation first.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            if (!m_inTray)
                return;
            RestoreFromTray();
            if (manager.allowsInteraction()) {
                manager.cancel();
                manager.release();
            }
        });
}

TTrayer::~TTrayer() = default;

TTrayer &TTrayer::Instance()
{
    static TTrayer trayer;
    return trayer;
}

void TTrayer::HideToTray(long workerThread)
{
    if (m_inTray)
        return;
    m_inTray = true;
    if (m_trayAvailable) {
        if (!m_icon) {
            m_icon = std::make_unique<QSystemTrayIcon>(this); // the child goes before its parent
            connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
            m_icon->setContextMenu(&m_menu);
        }
        TranslateMenu();
        m_icon->setIcon(m_frames[0]);
        m_frameShown = 0;
        m_icon->setToolTip(kTitle);
        m_icon->show();
        ++m_iconsAdded;
    }
    // Minimised rather than hidden: hiding a modal dialog would end its run.
    MinimiseWindows();
    m_workerThread = workerThread;
    m_lowered = false;
    // The job may run on a thread that outlives it (the catalogue's): lowered only
    // where the system lets the priority be given back afterwards.
    if (workerThread != 0 && ReadNice(workerThread, m_savedNice) && CanRaiseNiceTo(m_savedNice))
        m_lowered = setpriority(PRIO_PROCESS, static_cast<id_t>(workerThread), m_savedNice + kNiceStep) == 0;
}

void TTrayer::SetStopHandler(std::function<void()> stop)
{
    m_stop = std::move(stop);
    m_stopItem->setEnabled(static_cast<bool>(m_stop));
}

void TTrayer::TranslateMenu()
{
    // The language may have changed since the last time in the tray.
    const TLanguager &languager = TLanguager::Instance();
    m_restoreItem->setText(languager.GetText(QStringLiteral("msgTrayRestore")));
    m_stopItem->setText(languager.GetText(QStringLiteral("msgTrayStop")));
    m_stopItem->setEnabled(static_cast<bool>(m_stop));
}

void TTrayer::OnStop()
{
    // The question comes with the windows back, where the user can answer it.
    const std::function<void()> stop = m_stop;
    RestoreFromTray();
    if (stop)
        stop();
}

void TTrayer::RestoreFromTray()
{
    if (!m_inTray)
        return;
    m_inTray = false;
    m_stop = nullptr;
    if (m_icon)
        m_icon->hide();
    RestoreWindows();
    // A thread that has ended is left alone.
    int nice = 0;
    if (m_lowered && ReadNice(m_workerThread, nice))
        setpriority(PRIO_PROCESS, static_cast<id_t>(m_workerThread), m_savedNice);
    m_lowered = false;
    m_workerThread = 0;
}

void TTrayer::SetTip(const QString &text)
{
    if (!m_inTray)
        return;
    m_frameShown = m_nextFrame;
    m_nextFrame = (m_nextFrame + 1) % kFrames;
    if (!m_icon)
        return;
    m_icon->setIcon(m_frames[static_cast<std::size_t>(m_frameShown)]);
    m_icon->setToolTip(text.left(kTipLength));
}

void TTrayer::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A click brings the program back; the other button opens the menu.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick
        || reason == QSystemTrayIcon::DoubleClick)
        RestoreFromTray();
}

void TTrayer::MinimiseWindows()
{
    m_minimised.clear();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isMinimized())
            continue;
        m_minimised.emplace_back(window);
        window->showMinimized();
    }
}

void TTrayer::RestoreWindows()
{
    for (const QPointer<QWidget> &window : m_minimised) {
        if (!window)
            continue;
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
    }
    // The last one minimised (the job's dialog, above its owner) comes to the front.
    if (!m_minimised.empty() && m_minimised.back()) {
        m_minimised.back()->raise();
        m_minimised.back()->activateWindow();
    }
    m_minimised.clear();
}

} // namespace quorbis
