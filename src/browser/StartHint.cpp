/*
 * Lays a rich-text label over a scroll area's viewport and fills it with links. Show builds the
 * HTML anew on each call, fits the label to the viewport and reveals it; the event filter refits
 * it on every resize. The target of an activated link goes unchanged to the callback given at
 * construction.
 */
#include "browser/StartHint.h"

#include "shell/gui/FormHelpers.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFileInfo>

namespace quorbis {

namespace {

// Only text is escaped; target enters the attribute as it is and must hold no quotes.
QString Link(const QString &target, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target, text.toHtmlEscaped());
}

} // namespace

StartHint::StartHint(QAbstractScrollArea &tree, std::function<void(const QString &link)> link)
    : m_tree(tree), m_label(tree.viewport())
{
    m_label.setObjectName(QStringLiteral("lblStartHint"));
    m_label.setWordWrap(true);
    m_label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label.setTextFormat(Qt::RichText);
    m_label.setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_label.setContentsMargins(8, 8, 8, 8);
    m_label.hide();
    connect(&m_label, &QLabel::linkActivated, this, [link = std::move(link)](const QString &target) { link(target); });
    m_tree.viewport()->installEventFilter(this);
}

void StartHint::Show(const QStringList &recents)
{
    // All four texts go into one arg call, so a "%1" inside a text is not replaced in turn.
    QString html = QStringLiteral("<p>%1</p><p>1. %2<br>2. %3</p><p>%4</p>")
                       .arg(Text("msgStartHint").toHtmlEscaped(), Link(QStringLiteral("new"), Text("msgStartCreate")),
                            Text("msgStartAdd").toHtmlEscaped(), Link(QStringLiteral("open"), Text("msgStartOpen")));
    if (!recents.isEmpty()) {
        html += QStringLiteral("<p>%1").arg(Text("msgStartRecent").toHtmlEscaped());
        // The link carries the index, not the path: "/data/music.2024.qrb" in first place shows
        // "music.2024" and sends "recent:0".
        for (qsizetype i = 0; i < recents.size(); ++i) {
            // The name to click, the whole path as its tip would be too long here.
            html += QStringLiteral("<br>")
                    + Link(QStringLiteral("recent:%1").arg(i), QFileInfo(recents.at(i)).completeBaseName());
        }
        html += QStringLiteral("</p>");
    }
    m_label.setText(html);
    m_label.setToolTip(recents.join(QLatin1Char('\n')));
    Place();
    m_label.show();
}

void StartHint::Hide()
{
    m_label.hide();
}

bool StartHint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree.viewport() && event->type() == QEvent::Resize)
        Place();
    // The resize is passed on, not consumed, so the viewport still handles it.
    return QObject::eventFilter(watched, event);
}

void StartHint::Place()
{
    m_label.setGeometry(m_tree.viewport()->rect());
}

} // namespace quorbis
