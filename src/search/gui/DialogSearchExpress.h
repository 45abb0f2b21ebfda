#pragma once
// The express search popup: a small box without a frame under the toolbar's
// express search button, with the include mask and the text to look for. Start
// keeps both in the shared TSearchExpress and tells the main window, which then
// runs the search wizard with them; a click elsewhere closes the popup.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>

namespace quorbis {

// The two fields of the express search last started; shared by the popup and the
// main window.
struct TSearchExpress {
    QString Include = QStringLiteral("*.*");
    QString Content;
};

class TDialogSearchExpress : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString helpTopic READ HelpTopic CONSTANT)

public:
    static constexpr int kWidth = 268;
    static constexpr int kHeight = 65;

    // Shows the popup with its top-left corner at screenPoint, in front, not modal;
    // it frees itself when closed. pattern is tiled over its background. Started
    // is emitted once express holds the fields of a started search.
    static TDialogSearchExpress *ShowSearchExpress(const QPoint &screenPoint, TSearchExpress &express,
                                                   const QPixmap &pattern, QWidget *parent);

    TDialogSearchExpress(TSearchExpress &express, const QPixmap &pattern, QWidget *parent);

    QString HelpTopic() const { return QStringLiteral("Folders/Search.html"); }

signals:
    // Queue the connection: the popup has closed before the search opens.
    void Started();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void OnStart();

    TSearchExpress &m_express;
    QPixmap m_pattern;
    QLabel m_includeLabel;
    QLineEdit m_includeEdit;
    QLabel m_contentLabel;
    QLineEdit m_contentEdit;
    QPushButton m_startButton;
    QPushButton m_cancelButton;
};

} // namespace quorbis
