#pragma once
// The About box: a small frameless window over a picture of the program's own
// with its title, version, legal notice and a link to its web page. A click or
// Enter closes it with OK, Escape with Cancel; the area above the upper divider
// line moves the window like a title bar.

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPoint>

namespace quorbis {

class TDialogAbout : public QDialog {
    Q_OBJECT
    // The help topic of the window (path in the help collection).
    Q_PROPERTY(QString helpTopic READ HelpTopic CONSTANT)

public:
    explicit TDialogAbout(QWidget *parent = nullptr);

    // Shows the box modally; QDialog::Accepted after a click or Enter, Rejected
    // after Escape.
    static int Execute(QWidget *parent);

    QString HelpTopic() const;
    // The program's web page: the setting "WebPage" of "Settings", or the default.
    static QString WebPageAddress();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The web link's hover underline and its click.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLabels();
    void SetLinkUnderlined(bool underlined);

    QPixmap m_backing;
    QLabel m_title;
    QLabel m_version;
    QFrame m_dividerTop;
    QLabel m_information;
    QFrame m_dividerBottom;
    QLabel m_webPage;

    // A press that is still down: where it was (global), whether it lies in the
    // area that moves the window, and whether the window has moved since.
    bool m_pressed = false;
    bool m_inDragArea = false;
    bool m_moved = false;
    QPoint m_pressAt;
    QPoint m_windowAtPress;
};

} // namespace quorbis
