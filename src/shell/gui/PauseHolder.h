#pragma once
// The desktop program's wait indicator: the hourglass at once; after 3 s of a wait
// that asks for it, a small semi-transparent box centred over the main window with
// the "please wait" text and an animated icon. Waits nest.
//
// The box lives on the UI thread, which never blocks on the catalogue (its calls run
// on the catalogue's own thread), so the box keeps animating.

#include "shell/WaitIndicator.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace quorbis {

class PauseBox : public QWidget {
    Q_OBJECT
public:
    PauseBox(QString text, const QRect &reference);
    int Frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_frame = 0;
    QTimer m_animation;
};

class TPauseHolder : public QObject, public WaitIndicator {
    Q_OBJECT
public:
    // text: the box's text (read when the box appears); window: the main window.
    TPauseHolder(std::function<QString()> text, std::function<QWidget *()> window);
    ~TPauseHolder() override;

    // Any thread; work on another thread is queued to the UI thread in order.
    void BeginWait(bool showWindow) override;
    void EndWait() override;
    // UI thread: the cursor and the box go until Resume; the waits stay counted.
    void Suspend() override;
    void Resume() override;

    int Depth() const { return m_depth; }
    bool BoxVisible() const { return m_box && m_box->isVisible(); }
    const PauseBox *Box() const { return m_box.get(); }
    // Shortens the 3 s delay (tests).
    void SetDelay(int milliseconds) { m_delay.setInterval(milliseconds); }

private:
    void BeginOnUi(bool showWindow);
    void EndOnUi();
    void ShowBox();

    std::function<QString()> m_text;
    std::function<QWidget *()> m_window;
    int m_depth = 0;
    int m_suspended = 0;
    bool m_boxWanted = false; // a wait of the current depth asked for the box
    QTimer m_delay;
    std::unique_ptr<PauseBox> m_box;
};

} // namespace quorbis
