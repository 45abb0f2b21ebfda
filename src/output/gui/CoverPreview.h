#pragma once
// The cover editor's preview: the sheet drawn at screen resolution, shown scaled
// with smooth interpolation into a box of at least 210 x 297 pixels (one pixel per
// millimetre of the A4 sheet) that grows with the dialog, keeping the sheet's shape.

#include <QImage>
#include <QWidget>

namespace quorbis {

class CoverPreview : public QWidget {
public:
    explicit CoverPreview(QWidget *parent = nullptr);

    static constexpr QSize kSheetBox{210, 297};

    void SetSheet(QImage sheet);
    const QImage &Sheet() const { return m_sheet; }
    // Where the sheet is drawn.
    QRect SheetRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_sheet;
};

} // namespace quorbis
