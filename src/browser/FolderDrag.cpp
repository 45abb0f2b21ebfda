#include "browser/FolderDrag.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>

namespace quorbis {

FolderDrag::FolderDrag(QTreeView &tree)
    : m_tree(tree)
{
    tree.viewport()->installEventFilter(this);
    tree.installEventFilter(this);
}

void FolderDrag::Start(const QPoint &pos)
{
    if (m_active)
        return;
    m_active = true;
    m_dragged = m_tree.indexAt(pos);
    QWidget *viewport = m_tree.viewport();
    m_tracking = viewport->hasMouseTracking();
    viewport->setMouseTracking(true); // a drag by command moves with no button held
    viewport->setCursor(Qt::DragMoveCursor);
    viewport->grabMouse(); // a release anywhere ends the drag here
    m_tree.setFocus(Qt::OtherFocusReason); // for Escape
    FollowPointer(pos); // as the drag passes over its first node
}

void FolderDrag::FollowPointer(const QPoint &pos)
{
    const QModelIndex under = m_tree.indexAt(pos);
    if (under.isValid() && under != m_tree.currentIndex())
        m_tree.setCurrentIndex(under);
}

void FolderDrag::Finish(bool drop)
{
    QWidget *viewport = m_tree.viewport();
    viewport->releaseMouse();
    viewport->unsetCursor();
    viewport->setMouseTracking(m_tracking);
    m_active = false;
    const QPersistentModelIndex dragged = m_dragged;
    m_dragged = QPersistentModelIndex();
    if (drop)
        emit Dropped(dragged, QPersistentModelIndex(m_tree.currentIndex()));
    emit Ended();
}

bool FolderDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_tree) {
        // Escape cancels the drag instead of reaching the tree.
        if (m_active && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            Finish(false);
            return true;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_active) {
            if (!(mouse->modifiers() & Qt::ShiftModifier) || mouse->button() != Qt::LeftButton)
                return false;
            Start(mouse->position().toPoint());
            return true;
        }
        if (mouse->button() == Qt::LeftButton)
            FollowPointer(mouse->position().toPoint());
        else
            Finish(false);
        return true;
    }
    case QEvent::MouseMove:
        if (!m_active)
            return false;
        FollowPointer(static_cast<QMouseEvent *>(event)->position().toPoint());
        return true;
    case QEvent::MouseButtonRelease: {
        if (!m_active)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            Finish(m_tree.viewport()->rect().contains(mouse->position().toPoint()));
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return m_active;
    default:
        return false;
    }
}

} // namespace quorbis
