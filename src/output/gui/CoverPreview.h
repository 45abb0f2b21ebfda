#pragma once
// The cover editor's preview: the sheet drawn at screen resolution, shown scaled
// into a box of 210 x 297 pixels (one pixel per millimetre of the A4 sheet) with
// smooth interpolation.

#include <QImage>
#include <QWidget>

namespace quorbis {

class CoverPreview : public QWidget {
public:
    explicit CoverPreview(QWidget *parent = nullptr);

    void SetSheet(QImage sheet);
    const QImage &Sheet() const { return m_sheet; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_sheet;
};

} // namespace quorbis
