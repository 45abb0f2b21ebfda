#pragma once
// The notification-area icon that lets a long operation go on out of sight: the
// program's windows are minimised and an icon shows the operation's progress as
// its tip, advancing a four-frame animation with every tip. A click on the icon, its
// menu's Restore, the end of the operation or the session's end brings the windows
// back; the menu's Stop brings them back and asks the operation to stop. Where the
// platform has no notification area the windows are only minimised.
//
// All calls come from the user-interface thread.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace quorbis {

class TTrayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrames = 4;
    static constexpr int kTipLength = 63; // the notification area's limit

    // trayAvailable: whether an icon can be shown (the platform's answer by default).
    explicit TTrayer(bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable(), QObject *parent = nullptr);
    ~TTrayer() override;
    TTrayer(const TTrayer &) = delete;
    TTrayer &operator=(const TTrayer &) = delete;

    // The program's one instance.
    static TTrayer &Instance();

    // Minimises the program's windows and shows the icon with frame 0 and the
    // program's title as tip; workerThread (the system's thread number of the job's
    // thread, 0 for none) runs at a lower priority until RestoreFromTray, where the
    // system lets it be given back then (a thread that outlives the job is never left
    // lowered). Nothing when in the tray.
    void HideToTray(long workerThread = 0);
    // What the menu's Stop does (after the windows are back); set by whoever put the
    // program into the tray, cleared on restoring. Without one, Stop is disabled.
    void SetStopHandler(std::function<void()> stop);
    // Removes the icon, brings the windows back and gives the worker its priority
    // back. Nothing when not in the tray.
    void RestoreFromTray();
    // While in the tray: the next animation frame and text cut to 63 characters.
    void SetTip(const QString &text);
    bool IsInTray() const { return m_inTray; }

    // What the icon shows (for tests and the window that wants to know).
    bool IconVisible() const { return m_icon && m_icon->isVisible(); }
    int IconsAdded() const { return m_iconsAdded; }
    int FrameShown() const { return m_frameShown; }
    QString Tip() const { return m_icon ? m_icon->toolTip() : QString(); }
    QMenu &Menu() { return m_menu; }

private:
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    void OnStop();
    void TranslateMenu();
    void MinimiseWindows();
    void RestoreWindows();

    const bool m_trayAvailable;
    std::array<QIcon, kFrames> m_frames;
    QMenu m_menu;
    QAction *m_restoreItem = nullptr; // the menu's
    QAction *m_stopItem = nullptr;
    std::function<void()> m_stop;
    std::unique_ptr<QSystemTrayIcon> m_icon; // made on the first hiding
    bool m_inTray = false;
    int m_nextFrame = 0; // the frame of the next tip; not reset by hiding
    int m_frameShown = -1;
    int m_iconsAdded = 0;
    long m_workerThread = 0;
    int m_savedNice = 0;
    bool m_lowered = false;
    std::vector<QPointer<QWidget>> m_minimised; // windows this call minimised
};

} // namespace quorbis
