/*
 * Collects the two fields of a quick search in a popup and hands them on through a TSearchExpress
 * that the caller owns. The popup holds only a reference to it, so that object must outlive the
 * popup. The constructor fills the fields from it, OnStart writes them back and then emits
 * Started, and closing in another way leaves it unchanged.
 */
#include "search/gui/DialogSearchExpress.h"

#include "shell/gui/LanguagerForms.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QPainter>
#include <qdrawutil.h>

namespace quorbis {

// The focus goes to the content field last, once the popup is shown and active, so typing can
// start at once.
TDialogSearchExpress *TDialogSearchExpress::ShowSearchExpress(const QPoint &screenPoint,
                                                              TSearchExpress &express,
                                                              const QPixmap &pattern, QWidget *parent)
{
    auto popup = std::make_unique<TDialogSearchExpress>(express, pattern, parent);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->move(screenPoint);
    popup->show();
    popup->raise();
    popup->activateWindow();
    popup->m_contentEdit.setFocus();
    return popup.release(); // a child of parent; deletes itself once closed
}

TDialogSearchExpress::TDialogSearchExpress(TSearchExpress &express, const QPixmap &pattern, QWidget *parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), m_express(express), m_pattern(pattern)
{
    setObjectName(QStringLiteral("DialogSearchExpress"));
    setWindowTitle(QStringLiteral("Express search"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setFixedSize(kWidth, kHeight);

    m_includeLabel.setObjectName(QStringLiteral("lblInclude"));
    m_includeLabel.setText(QStringLiteral("Include"));
    m_includeEdit.setObjectName(QStringLiteral("dxedtInclude"));
    m_includeEdit.setText(express.Include);
    m_contentLabel.setObjectName(QStringLiteral("lblContent"));
    m_contentLabel.setText(QStringLiteral("Content"));
    m_contentEdit.setObjectName(QStringLiteral("dxedtContent"));
    m_contentEdit.setText(express.Content);
    m_startButton.setObjectName(QStringLiteral("btnStart"));
    m_startButton.setText(QStringLiteral("Start"));
    // Enter in either field starts the search; Cancel gives up autoDefault so that it can't become
    // the default button by taking the focus.
    m_startButton.setDefault(true);
    m_cancelButton.setObjectName(QStringLiteral("btnCancel"));
    m_cancelButton.setText(QStringLiteral("Cancel"));
    m_cancelButton.setAutoDefault(false);

    // setLayout makes the popup the parent of these widgets, yet they are members and are
    // destroyed before the QWidget base, which therefore doesn't delete them a second time.
    auto grid = std::make_unique<QGridLayout>();
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(3);
    grid->addWidget(&m_includeLabel, 0, 0);
    grid->addWidget(&m_includeEdit, 0, 1);
    grid->addWidget(&m_startButton, 0, 2);
    grid->addWidget(&m_contentLabel, 1, 0);
    grid->addWidget(&m_contentEdit, 1, 1);
    grid->addWidget(&m_cancelButton, 1, 2);
    grid->setColumnStretch(1, 1);
    setLayout(grid.release());
    TranslateForm(*this);

    connect(&m_startButton, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(&m_cancelButton, &QPushButton::clicked, this, [this] { close(); });
    setTabOrder(&m_contentEdit, &m_includeEdit);
}

// The fields are stored before Started is emitted, so a receiver finds the new values. Emitting
// after close() works because WA_DeleteOnClose deletes through the event loop, not inside the
// call.
void TDialogSearchExpress::OnStart()
{
    m_express.Include = m_includeEdit.text();
    m_express.Content = m_contentEdit.text();
    hide();
    close();
    emit Started();
}

// A null pixmap is 0 pixels wide and high, so without the check the loops would never advance. A
// tile 100 wide is drawn at x = 0, 100 and 200 in the 268 pixels, the last one clipped. The frame
// comes last, or the tiles would cover it.
void TDialogSearchExpress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Whole tiles from the top-left corner, as many as cover the box.
    if (!m_pattern.isNull())
        for (int y = 0; y < height(); y += m_pattern.height())
            for (int x = 0; x < width(); x += m_pattern.width())
                painter.drawPixmap(x, y, m_pattern);
    qDrawShadePanel(&painter, rect(), palette(), false, 1);
}

// OnStart hides the popup before closing it, so the isVisible() test keeps a loss of activation at
// that point from closing it again.
void TDialogSearchExpress::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A click elsewhere takes the activation away: the popup goes without searching.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        close();
}

} // namespace quorbis
