#pragma once
// The column customising box of a list: it lists the list's hidden columns. An
// item dragged onto the list's header, or double-clicked, shows its column again;
// a header section dragged into the box hides its column (the last visible one
// stays).

#include <QDialog>
#include <QListWidget>
#include <QPoint>

class QTreeView;

namespace quorbis {

class ColumnsBox : public QDialog {
    Q_OBJECT
public:
    ColumnsBox(QTreeView &list, QWidget *parent);
    ~ColumnsBox() override;
    ColumnsBox(const ColumnsBox &) = delete;
    ColumnsBox &operator=(const ColumnsBox &) = delete;

    // Fills the box with the hidden columns, in the list's column order.
    void Refresh();
    QListWidget &Items() { return m_items; }
    // Shows the column and puts it at the header's position x (or at the end).
    void ShowColumn(int section, int x = -1);
    // Hides the column unless it is the last visible one.
    bool HideColumn(int section);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool HeaderEvent(QEvent *event);

    QTreeView &m_list;
    QListWidget m_items;
    int m_pressedSection = -1; // the header section a press is on
    QPoint m_pressedAt;
    bool m_replaying = false;  // a release of our own is on its way to the header
};

} // namespace quorbis
