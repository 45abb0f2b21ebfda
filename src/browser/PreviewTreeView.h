#pragma once
// A list with the advanced view's preview line: under a row whose model gives a
// text for EntryListModel::PreviewRole, one more line in grey across all columns.

#include <QStyledItemDelegate>
#include <QTreeView>

namespace quorbis {

class PreviewTreeView;

// Draws the cells in the upper part of a row that carries a preview line.
class PreviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PreviewDelegate(PreviewTreeView *view);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int PreviewLines(const QModelIndex &index) const;
    PreviewTreeView *m_view;
};


class PreviewTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit PreviewTreeView(QWidget *parent = nullptr);

    void SetPreviewEnabled(bool enabled);
    bool PreviewEnabled() const { return m_preview; }
    // The height of the preview line (one line of the font).
    int PreviewHeight() const;
    // The header's menu: every column, checked when shown; a click shows or hides it.
    void ShowColumnMenu(const QPoint &globalPos);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;

private:
    bool m_preview = false;
    PreviewDelegate m_delegate{this};
};

} // namespace quorbis
