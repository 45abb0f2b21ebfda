/*
 * Adjusts three steps of in-place editing in a tree view: where the cursor goes next, when an open
 * editor is committed, and how soon a click opens one.
 */
#include "browser/PropertyListView.h"

#include <QMouseEvent>

namespace quorbis {

void PropertyListView::CommitOpenEditor()
{
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return;
    emit itemDelegate()->commitData(editor);
    emit itemDelegate()->closeEditor(editor);
}

void PropertyListView::mousePressEvent(QMouseEvent *event)
{
    if (state() == EditingState && indexAt(event->position().toPoint()) != currentIndex())
        CommitOpenEditor();
    QTreeView::mousePressEvent(event);
}

QModelIndex PropertyListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || (action != MoveNext && action != MovePrevious))
        return QTreeView::moveCursor(action, modifiers);
    const int columns = model()->columnCount(current.parent());
    // Cells are numbered row by row: with 2 columns, row 1, column 1 is cell 3, and MoveNext gives
    // cell 4, which is row 2, column 0.
    const int cell = current.row() * columns + current.column() + (action == MoveNext ? 1 : -1);
    if (cell < 0 || cell >= model()->rowCount(current.parent()) * columns)
        return {}; // the first or last cell: the editor closes, the focus stays
    return model()->index(cell / columns, cell % columns, current.parent());
}

bool PropertyListView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // AllEditTriggers opens the editor without the delay that SelectedClicked gets; testing
    // editTriggers() first respects a list that has this trigger turned off.
    if (trigger == SelectedClicked && (editTriggers() & SelectedClicked))
        return QTreeView::edit(index, AllEditTriggers, event);
    return QTreeView::edit(index, trigger, event);
}

} // namespace quorbis
