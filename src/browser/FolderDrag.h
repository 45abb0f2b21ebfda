#pragma once
// Moving a folder by dragging it within the folder tree. A drag starts on a press
// with Shift held, or at once by the Move command; while it runs the tree's focus
// follows the pointer, a release of the left button over the tree drops on the
// focused node, and Escape or a release elsewhere cancels. A drag started by the
// command moves the focused node: the arrow keys or the pointer choose the target,
// Enter drops there. The tree's own item
// drag and drop stays off: the drop target is the focused node, not the one
// under the pointer, and nothing leaves the tree.

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>

class QTreeView;

namespace quorbis {

class FolderDrag : public QObject {
    Q_OBJECT
public:
    explicit FolderDrag(QTreeView &tree);

    // Starts a drag of the node at pos (viewport coordinates); a drag of no node
    // when there is none there. Nothing when a drag is running.
    void Start(const QPoint &pos);
    // Starts a drag of the tree's focused node (the Move command, from a menu or a
    // key, where the pointer is not over the tree). Nothing when a drag is running.
    void StartFromFocused();
    bool IsActive() const { return m_active; }

signals:
    // The left button was released over the tree; either index may be invalid.
    void Dropped(const QPersistentModelIndex &dragged, const QPersistentModelIndex &target);
    // After a drop or a cancel.
    void Ended();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Begin(const QModelIndex &dragged);
    void FollowPointer(const QPoint &pos);
    void Finish(bool drop);

    QTreeView &m_tree;
    bool m_active = false;
    bool m_tracking = false; // the viewport's mouse tracking before the drag
    QPersistentModelIndex m_dragged;
};

} // namespace quorbis
