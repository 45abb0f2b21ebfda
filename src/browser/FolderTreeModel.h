#pragma once
// The folder tree: nodes carry entry IDs and kinds and load their children only
// when opened; a collapsed node drops its children and loads afresh next time.

#include <QStandardItemModel>
#include <cstdint>
#include <functional>

namespace quorbis {

// What a node of the tree stands for, in the order the tree sorts them: folders
// (the root among them), volume roots, then archives and other files with children.
enum class NodeKind { Folder, Volume, Archive };

class FolderTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    // TicketRole: the number of the node's children request still on its way, 0 when
    // none is (the node is filled or was never asked for).
    enum Role { IdRole = Qt::UserRole + 1, KindRole, HasChildrenRole, LoadedRole, TicketRole };
    // Asks for an unloaded node's children (the window posts a catalogue request;
    // the children arrive later).
    using Loader = std::function<void(QStandardItem *node)>;

    explicit FolderTreeModel(QObject *parent = nullptr);

    void SetLoader(Loader loader) { m_loader = std::move(loader); }
    // A node with the entry's caption, ID and kind, marked unloaded.
    static QList<QStandardItem *> MakeNode(const QString &caption, std::int32_t id, NodeKind kind);
    static NodeKind KindOf(const QStandardItem &node);
    // Drops the node's children and marks it unloaded with the has-children flag.
    void Unload(QStandardItem *node, bool hasChildren = true);
    // Loads a node now (the loader runs when it has not yet).
    void Load(QStandardItem *node);
    // The loaded descendant of start (start itself first) whose ID is id, depth first.
    QStandardItem *FindNode(QStandardItem *start, std::int32_t id) const;

    // Kind ascending in both directions, then the caption (reversed when descending),
    // then the ID ascending; the node's whole branch.
    void SortChildren(QStandardItem *node, Qt::SortOrder order);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::SortOrder SortOrder() const { return m_order; }

    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    Loader m_loader;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

} // namespace quorbis
