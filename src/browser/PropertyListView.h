#pragma once
// The Properties tab's list of name and value pairs. Tab and Shift+Tab walk the
// cells in reading order (a row's name, its value, the next row's name), so that a
// property is added and filled in by keyboard; a plain tree view moves down the
// column instead and would put the next keystrokes into another row's name. A click
// on another cell ends the edit under way first, and a click on a cell of the
// selected row edits it at once (the view would wait for a double click, and refuse
// F2 meanwhile).

#include <QTreeView>

namespace quorbis {

class PropertyListView : public QTreeView {
public:
    using QTreeView::QTreeView;
    using QTreeView::edit;

    // Hands an open in-place editor's text to its cell and closes it (the list has
    // no other index widgets); nothing when none is open.
    void CommitOpenEditor();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
};

} // namespace quorbis
