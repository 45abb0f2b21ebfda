#pragma once
// The Images view: one item per record of the shown folder that has an image
// preview, drawn by ImageItemDelegate from the record's attachment.

#include "entry/QORBFile.h"

#include <QAbstractListModel>
#include <QImage>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

namespace quorbis {

class ImagesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RecordIndexRole = Qt::UserRole + 1, PreviewImageRole };
    // Builds the tip of a record (the window formats it with its language text).
    using TipBuilder = std::function<QString(const TQORBFile &)>;

    ImagesModel(const TQORBFileList &records, QObject *parent = nullptr);

    // One item per record with an 'I' attachment, by name.
    void Reload();
    void Clear();
    void SetTipBuilder(TipBuilder builder) { m_tip = std::move(builder); }
    int RecordIndexAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const TQORBFileList &m_records;
    std::vector<int> m_items;      // record indexes
    std::vector<QImage> m_images;  // decoded once per item; null when it does not decode
    TipBuilder m_tip;
};

class ImageItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kCell = 132;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace quorbis
