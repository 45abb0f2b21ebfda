/*
 * Runs a folder drag as a small state machine inside an event filter on both the tree and its
 * viewport. Begin grabs the mouse and saves the viewport's tracking state, FollowPointer makes the
 * tree's current index the drop target, and Finish undoes the grab before it emits the outcome.
 * While m_active is set, the viewport's mouse presses, moves and releases are consumed here, so
 * the tree's own handling doesn't see them.
 */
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
    Begin(m_tree.indexAt(pos));
    FollowPointer(pos); // as the drag passes over its first node
}

void FolderDrag::StartFromFocused()
{
    if (!m_active)
        Begin(m_tree.currentIndex());
}

void FolderDrag::Begin(const QModelIndex &dragged)
{
    m_active = true;
    m_dragged = dragged;
    QWidget *viewport = m_tree.viewport();
    m_tracking = viewport->hasMouseTracking();
    viewport->setMouseTracking(true); // a drag by command moves with no button held
    viewport->setCursor(Qt::DragMoveCursor);
    viewport->grabMouse(); // a release anywhere ends the drag here
    m_tree.setFocus(Qt::OtherFocusReason); // for Escape, Enter and the arrow keys
}

void FolderDrag::FollowPointer(const QPoint &pos)
{
    const QModelIndex under = m_tree.indexAt(pos);
    // Over empty space the last node stays current, so a drop there still goes to it.
    if (under.isValid() && under != m_tree.currentIndex())
        m_tree.setCurrentIndex(under);
}

void FolderDrag::Finish(bool drop)
{
    QWidget *viewport = m_tree.viewport();
    viewport->releaseMouse();
    viewport->unsetCursor();
    viewport->setMouseTracking(m_tracking);
    // The drag is over before the signals go out, so a slot may start another; the local copy
    // keeps the dragged node once the member is cleared.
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
        // Escape cancels the drag and Enter drops on the focused node, instead of
        // reaching the tree; the other keys move the focus as usual.
        if (!m_active || event->type() != QEvent::KeyPress)
            return false;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Escape: Finish(false); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: Finish(true); return true;
        default: return false;
        }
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
        // In a drag started by command no button is held yet: a left press only aims and its
        // release drops, while another button cancels.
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
        // The grab also delivers releases from outside, with positions beyond the viewport's
        // rectangle: x = -5 gives false, a cancel.
        if (mouse->button() == Qt::LeftButton)
            Finish(m_tree.viewport()->rect().contains(mouse->position().toPoint()));
        return true;
    }
    // The second press of a double click arrives as this type; consuming it keeps the tree from
    // expanding the node in mid-drag.
    case QEvent::MouseButtonDblClick:
        return m_active;
    default:
        return false;
    }
}

} // namespace quorbis
