/*
 * Edits the column layout of a live list through that list's own header, so no second copy of the
 * layout is kept. An event filter on the header's viewport sees the drops and the mouse buttons
 * first; a drop ends in ShowColumn, and a header section released over the box ends in HideColumn.
 * Both change the header and then call Refresh, which rebuilds the items from it. The list must
 * outlive the box, whose destructor still reaches the header.
 */
#include "browser/ColumnsBox.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace quorbis {

ColumnsBox::ColumnsBox(QTreeView &list, QWidget *parent)
    : QDialog(parent, Qt::Tool),
      m_list(list)
{
    setObjectName(QStringLiteral("ColumnsBox"));
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(&m_items);
    setLayout(layout.release());
    m_items.setDragEnabled(true);
    m_items.setDragDropMode(QAbstractItemView::DragOnly);
    m_items.setSelectionMode(QAbstractItemView::SingleSelection);
    connect(&m_items, &QListWidget::itemDoubleClicked, this,
            [this](const QListWidgetItem *item) { ShowColumn(item->data(Qt::UserRole).toInt()); });
    QHeaderView *header = m_list.header();
    // Drops are delivered to the viewport, not to the header itself, so both the permission and
    // the filter go there.
    header->viewport()->setAcceptDrops(true);
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionCountChanged, this, &ColumnsBox::Refresh);
    resize(200, 260);
    Refresh();
}

ColumnsBox::~ColumnsBox()
{
    m_list.header()->viewport()->removeEventFilter(this);
    m_list.header()->viewport()->setAcceptDrops(false);
}

void ColumnsBox::Refresh()
{
    m_items.clear();
    const QHeaderView *header = m_list.header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (!header->isSectionHidden(section))
            continue;
        auto item = std::make_unique<QListWidgetItem>(
            m_list.model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString());
        // The logical index stays the same when columns are moved; a visual one would go stale.
        item->setData(Qt::UserRole, section);
        m_items.addItem(item.release());
    }
}

void ColumnsBox::ShowColumn(int section, int x)
{
    QHeaderView *header = m_list.header();
    header->showSection(section);
    // The place is looked up after the column is shown, since showing it shifts the sections.
    // Beyond the last section visualIndexAt gives -1, which counts as the end: with 5 columns the
    // section moves to visual index 4.
    const int to = x < 0 ? -1 : header->visualIndexAt(x);
    header->moveSection(header->visualIndex(section), to < 0 ? header->count() - 1 : to);
    Refresh();
}

bool ColumnsBox::HideColumn(int section)
{
    QHeaderView *header = m_list.header();
    // With 5 columns and 4 hidden, 5 - 4 = 1 is left, and hiding is refused.
    if (header->count() - header->hiddenSectionCount() <= 1)
        return false;
    header->hideSection(section);
    Refresh();
    return true;
}

bool ColumnsBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list.header()->viewport())
        return HeaderEvent(event);
    return QDialog::eventFilter(watched, event);
}

bool ColumnsBox::HeaderEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Drags from elsewhere are left to the header's own handling.
        if (drag->source() != &m_items)
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // The item being dragged is the one the press made current.
        const QListWidgetItem *item = m_items.currentItem();
        if (drop->source() != &m_items || !item)
            return false;
        // Refresh, called in here, deletes the item, so it must not be used afterwards.
        ShowColumn(item->data(Qt::UserRole).toInt(), drop->position().toPoint().x());
        drop->acceptProposedAction();
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressedAt = mouse->position().toPoint();
        // Other buttons store -1, so their release hides nothing. The header still gets the press
        // and may start a section move.
        m_pressedSection = mouse->button() == Qt::LeftButton ? m_list.header()->logicalIndexAt(m_pressedAt) : -1;
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int section = m_pressedSection;
        m_pressedSection = -1;
        // The release sent below passes through this filter again and must reach the header.
        if (m_replaying || section < 0 || !isVisible() || !frameGeometry().contains(mouse->globalPosition().toPoint()))
            return false;
        // The header ends its section move where it began (no reordering), then the
        // section is hidden.
        QWidget *viewport = m_list.header()->viewport();
        QMouseEvent back(QEvent::MouseButtonRelease, m_pressedAt, viewport->mapToGlobal(m_pressedAt),
                         mouse->button(), mouse->buttons(), mouse->modifiers());
        m_replaying = true;
        QCoreApplication::sendEvent(viewport, &back);
        m_replaying = false;
        HideColumn(section);
        return true;
    }
    default:
        return false;
    }
}

} // namespace quorbis
