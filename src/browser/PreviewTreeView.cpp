#include "browser/PreviewTreeView.h"

#include "browser/EntryListModel.h"

#include <QPainter>

TPreviewTreeView::TPreviewTreeView(QWidget *parent) : QTreeView(parent)
{
    setItemDelegate(&m_delegate);
    setRootIsDecorated(false);
    setUniformRowHeights(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(true);
}

void TPreviewTreeView::SetPreviewEnabled(bool enabled)
{
    if (m_preview == enabled)
        return;
    m_preview = enabled;
    // Row heights change with the preview line.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

int TPreviewTreeView::PreviewHeight() const
{
    return fontMetrics().height() + 2;
}

void TPreviewTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QTreeView::drawRow(painter, option, index);
    if (!m_preview)
        return;
    const QString text = index.siblingAtColumn(0).data(TEntryListModel::PreviewRole).toString();
    if (text.isEmpty())
        return;
    QRect line = option.rect;
    line.setTop(line.bottom() - PreviewHeight() + 1);
    line.adjust(4, 0, -4, 0);
    painter->save();
    painter->setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      fontMetrics().elidedText(text, Qt::ElideRight, line.width()));
    painter->restore();
}

TPreviewDelegate::TPreviewDelegate(TPreviewTreeView *view) : QStyledItemDelegate(view), m_view(view) {}

int TPreviewDelegate::PreviewLines(const QModelIndex &index) const
{
    return m_view->PreviewEnabled()
                   && !index.siblingAtColumn(0).data(TEntryListModel::PreviewRole).toString().isEmpty()
               ? 1
               : 0;
}

QSize TPreviewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += PreviewLines(index) * m_view->PreviewHeight();
    return size;
}

void TPreviewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    cell.rect.setHeight(cell.rect.height() - PreviewLines(index) * m_view->PreviewHeight());
    QStyledItemDelegate::paint(painter, cell, index);
}
