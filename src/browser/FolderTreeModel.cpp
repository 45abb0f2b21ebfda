#include "browser/FolderTreeModel.h"

#include <QCollator>
#include <algorithm>

TFolderTreeModel::TFolderTreeModel(QObject *parent) : QStandardItemModel(parent)
{
    setColumnCount(1);
    setHorizontalHeaderLabels({QStringLiteral("Folders")});
}

QList<QStandardItem *> TFolderTreeModel::MakeNode(const QString &caption, std::int32_t id, int kind)
{
    auto node = std::make_unique<QStandardItem>(caption);
    node->setEditable(false);
    node->setData(id, IdRole);
    node->setData(kind, KindRole);
    node->setData(false, HasChildrenRole);
    node->setData(false, LoadedRole);
    return {node.release()}; // the model takes it
}

void TFolderTreeModel::Unload(QStandardItem *node, bool hasChildren)
{
    if (node->rowCount() > 0)
        node->removeRows(0, node->rowCount());
    node->setData(false, LoadedRole);
    node->setData(hasChildren, HasChildrenRole);
}

void TFolderTreeModel::Load(QStandardItem *node)
{
    if (node->data(LoadedRole).toBool())
        return;
    node->setData(true, LoadedRole);
    if (m_loader)
        m_loader(node);
}

QStandardItem *TFolderTreeModel::FindNode(QStandardItem *start, std::int32_t id) const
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

void TFolderTreeModel::SortChildren(QStandardItem *node, Qt::SortOrder order)
{
    if (!node || node->rowCount() < 2) {
        if (node && node->rowCount() == 1)
            SortChildren(node->child(0), order);
        return;
    }
    QCollator names;
    names.setCaseSensitivity(Qt::CaseInsensitive);
    QList<QList<QStandardItem *>> rows;
    while (node->rowCount() > 0)
        rows << node->takeRow(0);
    std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        const QStandardItem *x = a.first();
        const QStandardItem *y = b.first();
        const int kx = x->data(KindRole).toInt();
        const int ky = y->data(KindRole).toInt();
        if (kx != ky)
            return kx < ky;
        const int byName = names.compare(x->text(), y->text());
        if (byName != 0)
            return order == Qt::AscendingOrder ? byName < 0 : byName > 0;
        return x->data(IdRole).toInt() < y->data(IdRole).toInt();
    });
    for (const auto &row : rows)
        node->appendRow(row);
    for (int row = 0; row < node->rowCount(); ++row)
        SortChildren(node->child(row), order);
}

void TFolderTreeModel::sort(int, Qt::SortOrder order)
{
    m_order = order;
    // Rows move by take and append, which the views follow as removals and
    // insertions.
    SortChildren(invisibleRootItem(), order);
}

bool TFolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return rowCount() > 0;
    const QStandardItem *node = itemFromIndex(parent);
    if (node->data(LoadedRole).toBool())
        return node->rowCount() > 0;
    return node->data(HasChildrenRole).toBool();
}

bool TFolderTreeModel::canFetchMore(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return false;
    const QStandardItem *node = itemFromIndex(parent);
    return m_loadAllowed && !node->data(LoadedRole).toBool() && node->data(HasChildrenRole).toBool();
}

void TFolderTreeModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        Load(itemFromIndex(parent));
}
