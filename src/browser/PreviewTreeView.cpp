/*
 * Makes room for a grey text line under the cells of a row and paints it. The delegate adds the
 * line's height to a cell's size hint and later paints the cell in a rectangle shortened by the
 * same amount; drawRow then fills the freed strip once for the whole row. Both sides take the text
 * from column 0 and share one flag and one height, so a change to either must be matched in the
 * other.
 */
#include "browser/PreviewTreeView.h"

#include "browser/EntryListModel.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>

namespace quorbis {

PreviewTreeView::PreviewTreeView(QWidget *parent) : QTreeView(parent)
{
    setItemDelegate(&m_delegate);
    setRootIsDecorated(false);
    // Rows with a preview line are taller than rows without one, so the view must measure them
    // separately.
    setUniformRowHeights(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(true);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint &at) { ShowColumnMenu(header()->mapToGlobal(at)); });
}

void PreviewTreeView::ShowColumnMenu(const QPoint &globalPos)
{
    if (!model())
        return;
    QMenu menu;
    for (int section = 0; section < model()->columnCount(); ++section) {
        const QString caption = model()->headerData(section, Qt::Horizontal).toString();
        // A column without a caption is listed by its position counted from 1: section 2 appears
        // as "(3)".
        QAction *item = menu.addAction(caption.isEmpty() ? QStringLiteral("(%1)").arg(section + 1) : caption);
        item->setCheckable(true);
        item->setChecked(!isColumnHidden(section));
        // Connected after setChecked, so that setting the initial tick does not itself show or
        // hide a column.
        connect(item, &QAction::toggled, this, [this, section](bool shown) { setColumnHidden(section, !shown); });
    }
    menu.exec(globalPos);
}

void PreviewTreeView::SetPreviewEnabled(bool enabled)
{
    if (m_preview == enabled)
        return;
    m_preview = enabled;
    // Row heights change with the preview line.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

int PreviewTreeView::PreviewHeight() const
{
    return fontMetrics().height() + 2;
}

void PreviewTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // The cells come first; their backgrounds would otherwise cover the text.
    QTreeView::drawRow(painter, option, index);
    if (!m_preview)
        return;
    const QString text = index.siblingAtColumn(0).data(EntryListModel::PreviewRole).toString();
    if (text.isEmpty())
        return;
    QRect line = option.rect;
    // QRect::bottom() is the last row of pixels inside, hence the + 1: with top 0, height 40 and a
    // preview height of 18, bottom is 39 and the line spans 22 to 39.
    line.setTop(line.bottom() - PreviewHeight() + 1);
    line.adjust(4, 0, -4, 0);
    painter->save();
    painter->setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      fontMetrics().elidedText(text, Qt::ElideRight, line.width()));
    painter->restore();
}

PreviewDelegate::PreviewDelegate(PreviewTreeView *view) : QStyledItemDelegate(view), m_view(view) {}

int PreviewDelegate::PreviewLines(const QModelIndex &index) const
{
    return m_view->PreviewEnabled()
                   && !index.siblingAtColumn(0).data(EntryListModel::PreviewRole).toString().isEmpty()
               ? 1
               : 0;
}

QSize PreviewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += PreviewLines(index) * m_view->PreviewHeight();
    return size;
}

void PreviewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    cell.rect.setHeight(cell.rect.height() - PreviewLines(index) * m_view->PreviewHeight());
    QStyledItemDelegate::paint(painter, cell, index);
}

} // namespace quorbis
