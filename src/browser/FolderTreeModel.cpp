#include "browser/FolderTreeModel.h"

#include <QCollator>

namespace quorbis {

FolderTreeModel::FolderTreeModel(QObject *parent) : QStandardItemModel(parent)
{
    setColumnCount(1);
    setHorizontalHeaderLabels({QStringLiteral("Folders")});
}

namespace {

// A tree node whose order is the folder tree's: kind ascending in both directions,
// then the caption (reversed when descending), then the ID ascending. Qt reverses
// operator< for a descending sort, so the comparison turns round with the order.
class FolderNode : public QStandardItem {
public:
    using QStandardItem::QStandardItem;

    bool operator<(const QStandardItem &other) const override
    {
        const auto *tree = qobject_cast<const FolderTreeModel *>(model());
        const bool ascending = !tree || tree->SortOrder() == Qt::AscendingOrder;
        return ascending ? Before(*this, other, true) : Before(other, *this, false);
    }

private:
    // True when a comes first in the given order.
    static bool Before(const QStandardItem &a, const QStandardItem &b, bool ascending)
    {
        const NodeKind ka = FolderTreeModel::KindOf(a);
        const NodeKind kb = FolderTreeModel::KindOf(b);
        if (ka != kb)
            return ka < kb;
        static thread_local QCollator names = [] {
            QCollator collator;
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            return collator;
        }();
        const int byName = names.compare(a.text(), b.text());
        if (byName != 0)
            return ascending ? byName < 0 : byName > 0;
        return a.data(FolderTreeModel::IdRole).toInt() < b.data(FolderTreeModel::IdRole).toInt();
    }
};

} // namespace

NodeKind FolderTreeModel::KindOf(const QStandardItem &node)
{
    return static_cast<NodeKind>(node.data(KindRole).toInt());
}

QList<QStandardItem *> FolderTreeModel::MakeNode(const QString &caption, std::int32_t id, NodeKind kind)
{
    auto node = std::make_unique<FolderNode>(caption);
    node->setEditable(false);
    node->setData(id, IdRole);
    node->setData(static_cast<int>(kind), KindRole);
    node->setData(false, HasChildrenRole);
    node->setData(false, LoadedRole);
    node->setData(0, TicketRole);
    return {node.release()}; // the model takes it
}

void FolderTreeModel::Unload(QStandardItem *node, bool hasChildren)
{
    if (node->rowCount() > 0)
        node->removeRows(0, node->rowCount());
    node->setData(false, LoadedRole);
    node->setData(0, TicketRole); // an answer still on its way is dropped
    node->setData(hasChildren, HasChildrenRole);
}

void FolderTreeModel::Load(QStandardItem *node)
{
    if (node->data(LoadedRole).toBool())
        return;
    node->setData(true, LoadedRole);
    if (m_loader)
        m_loader(node);
}

QStandardItem *FolderTreeModel::FindNode(QStandardItem *start, std::int32_t id) const
{
    if (!start)
        return nullptr;
    if (start->data(IdRole).toInt() == id)
        return start;
    for (int row = 0; row < start->rowCount(); ++row)
        if (QStandardItem *found = FindNode(start->child(row), id))
            return found;
    return nullptr;
}

void FolderTreeModel::SortChildren(QStandardItem *node, Qt::SortOrder order)
{
    if (!node)
        return;
    m_order = order;
    // Sorts in place (the whole branch), so selection and focus stay on their nodes.
    node->sortChildren(0, order);
}

void FolderTreeModel::sort(int, Qt::SortOrder order)
{
    SortChildren(invisibleRootItem(), order);
}

bool FolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return rowCount() > 0;
    const QStandardItem *node = itemFromIndex(parent);
    if (node->data(LoadedRole).toBool())
        return node->rowCount() > 0;
    return node->data(HasChildrenRole).toBool();
}

bool FolderTreeModel::canFetchMore(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return false;
    const QStandardItem *node = itemFromIndex(parent);
    return !node->data(LoadedRole).toBool() && node->data(HasChildrenRole).toBool();
}

void FolderTreeModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        Load(itemFromIndex(parent));
}

} // namespace quorbis
