/*
 * Lists the records that have an image attachment, sorted by name, and paints each as a framed
 * preview with its caption below. m_items holds record indexes in display order and m_images the
 * decoded pictures at the same positions; both are rebuilt inside a model reset when the folder is
 * replaced. The delegate draws from the index's roles alone and doesn't touch the records.
 */
#include "browser/ImagesModel.h"

#include "shell/ErrorReport.h"

#include <QApplication>
#include <QCollator>
#include <QPainter>
#include <algorithm>

namespace quorbis {

namespace {
const char kTagIndex[] = "{C5D0E7A1-3B94-4E62-9F18-7A2B6C4D8E03}";
}

// Connects without loading: records already in contents get items only at the next Replaced.
ImagesModel::ImagesModel(const FolderContents &contents, QObject *parent)
    : QAbstractListModel(parent), m_records(contents.Records())
{
    // The items go before the records they point at.
    connect(&contents, &FolderContents::AboutToReplace, this, [this] {
        // This reset stays open until the Replaced slot ends it, so the view asks for no rows
        // while the records change.
        beginResetModel();
        m_items.clear();
        m_images.clear();
    });
    connect(&contents, &FolderContents::Replaced, this, [this] {
        Reload();
        endResetModel();
    });
    connect(&contents, &FolderContents::RecordChanged, this, &ImagesModel::OnRecordChanged);
}

void ImagesModel::Reload()
{
    m_items.clear();
    for (int i = 0; i < m_records.Count(); ++i)
        if (m_records.Items(i).AttachType == atImage)
            m_items.push_back(i);
    QCollator names;
    names.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare equal; the stable sort then keeps them in record
    // order.
    std::stable_sort(m_items.begin(), m_items.end(), [&](int a, int b) {
        return names.compare(m_records.Items(a).Name, m_records.Items(b).Name) < 0;
    });
    m_images.clear();
    // Decodes each picture once, up front, so that painting needn't. Data that can't be decoded
    // gives a null image, which still takes its place and keeps the positions aligned with
    // m_items.
    for (const int index : m_items)
        m_images.push_back(QImage::fromData(m_records.Items(index).AttachData));
}

void ImagesModel::OnRecordChanged(int recordIndex)
{
    const auto it = std::find(m_items.begin(), m_items.end(), recordIndex);
    if (it == m_items.end())
        return;
    const auto item = static_cast<std::size_t>(it - m_items.begin());
    // item is a position in m_items, not the record index: with m_items {4, 7}, a change to record
    // 7 decodes anew into m_images[1].
    m_images[item] = QImage::fromData(m_records.Items(recordIndex).AttachData);
    const QModelIndex changed = index(static_cast<int>(item), 0);
    emit dataChanged(changed, changed);
}

int ImagesModel::RecordIndexAt(int row) const
{
    return row >= 0 && row < static_cast<int>(m_items.size()) ? m_items[static_cast<std::size_t>(row)] : -1;
}

int ImagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant ImagesModel::data(const QModelIndex &index, int role) const
{
    const int recordIndex = RecordIndexAt(index.row());
    // RecordIndexAt gives -1 for a row outside the items, an invalid index's row -1 included, and
    // that fails this condition.
    if (!CheckConsistency(recordIndex >= 0 && recordIndex < m_records.Count(), kTagIndex))
        return {};
    const TQORBFile &file = m_records.Items(recordIndex);
    switch (role) {
    case Qt::DisplayRole: return file.Name;
    case Qt::ToolTipRole: return m_tip ? m_tip(file) : file.Name;
    case RecordIndexRole: return recordIndex;
    case PreviewImageRole: return m_images[static_cast<std::size_t>(index.row())];
    default: return {};
    }
}

QSize ImageItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The 4 extra pixels are the gaps around the caption: paint starts it at top + kCell + 1,
    // which leaves 1 pixel above it and 3 below.
    return {kCell, kCell + option.fontMetrics.height() + 4};
}

void ImageItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const QPalette &palette = option.palette;
    QRect cell(option.rect.left() + (option.rect.width() - kCell) / 2, option.rect.top(), kCell, kCell);
    painter->save();
    painter->fillRect(cell, palette.color(QPalette::Base));
    cell.adjust(1, 1, -1, -1);
    const bool focused = option.state & (QStyle::State_HasFocus | QStyle::State_Selected);
    painter->setPen(QPen(focused ? palette.color(QPalette::Highlight) : palette.color(QPalette::Mid),
                         focused ? 2 : 1));
    // With a 1-pixel pen drawRect covers one pixel more than the given width and height, hence the
    // -1 to stay inside cell.
    painter->drawRect(cell.adjusted(0, 0, -1, -1));

    const QRect nameRect(option.rect.left(), cell.bottom() + 3, option.rect.width(),
                         option.fontMetrics.height());
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                    nameRect.width()));
    // Previews are at most 128 pixels: drawn at their own size, centred.
    const QImage image = index.data(ImagesModel::PreviewImageRole).value<QImage>();
    if (!image.isNull())
        painter->drawImage(QPoint(cell.left() + (cell.width() - image.width()) / 2,
                                  cell.top() + (cell.height() - image.height()) / 2),
                           image);
    painter->restore();
}

} // namespace quorbis
