/*
 * Computes where the parts of the cover lie in device pixels and paints them. DrawCover takes the
 * rectangles from CoverLayout, paints both parts and both strips, and draws the grey frames last
 * so that no fill covers them. Horizontal and vertical pixels per millimetre travel separately as
 * x and y, since a device's two resolutions may differ. Changes of clip, font, pen or transform
 * are made between save and restore, so they do not leak into the next part.
 */
#include "output/CoverSheet.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace quorbis {

namespace {

// A rectangle from its edges, right and bottom exclusive.
QRect Edges(int left, int top, int right, int bottom)
{
    // QRect's own right() and bottom() are one less than these edges, so a rectangle ending at 260
    // and one starting at 260 touch without overlap.
    return QRect(left, top, right - left, bottom - top);
}

// Measured for the painter's device, as a font of one point size has a different pixel height on a
// screen than on a printer.
int LineHeight(const QPainter &painter, const QFont &font)
{
    return QFontMetrics(font, painter.device()).height();
}

void DrawPart(QPainter &painter, const QRect &area, double x, double y, const CoverPart &part,
              const RootListing &listing, const QString &comment)
{
    painter.fillRect(area, part.color);
    // The picture is stretched over the whole area; its proportions are not kept.
    if (!part.picture.isNull()) {
        // Transparent areas show the part's colour, which lies below already.
        painter.drawImage(area, part.picture);
    }
    const int titleTop = area.top() + MMToPixels(5, y);
    const QRect title = Edges(area.left() + MMToPixels(5, x), titleTop, area.left() + area.width() - MMToPixels(5, x),
                              titleTop + LineHeight(painter, part.titleFont.font));
    painter.save();
    painter.setClipRect(title);
    painter.setFont(part.titleFont.font);
    painter.setPen(part.titleFont.color);
    painter.drawText(title, Qt::AlignCenter | Qt::TextSingleLine, part.title);
    painter.restore();

    // What is left below the title, with 5 mm of space above and below. In a low part or with a
    // tall title font the height can reach zero or less, and then just the title is drawn.
    const QRect content = Edges(title.left(), title.top() + title.height() + MMToPixels(5, y),
                                title.left() + title.width(), area.top() + area.height() - MMToPixels(5, y));
    if (part.content == CoverContent::None || content.height() <= 0)
        return;
    painter.save();
    painter.setClipRect(content);
    // Set before the branch because DrawRootListing takes its font from the painter.
    painter.setFont(part.contentFont.font);
    painter.setPen(part.contentFont.color);
    if (part.content == CoverContent::Listing)
        DrawRootListing(painter, content, x, listing);
    else
        painter.drawText(content, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, comment);
    painter.restore();
}

void DrawSideTitle(QPainter &painter, const QRect &strip, double x, double y, const CoverSettings &settings)
{
    painter.save();
    painter.setClipRect(strip);
    painter.setFont(settings.sideFont.font);
    painter.setPen(settings.sideFont.color);
    // Turned a quarter clockwise: the text runs downward, the tops of its letters
    // towards the strip's right edge.
    painter.translate(strip.left() + strip.width() - MMToPixels(0.2, x), strip.top() + MMToPixels(2, y));
    // From here x runs down the strip and y runs from its right edge to the left, so a baseline at
    // y = ascent puts the letters' tops 0.2 mm inside the right edge.
    painter.rotate(90);
    painter.drawText(QPoint(0, QFontMetrics(settings.sideFont.font, painter.device()).ascent()), settings.sideTitle);
    painter.restore();
}

} // namespace

double PixelsPerMM(double dpi)
{
    // The sheet's measures were taken with this factor, not 25.4.
    return dpi / 25.3995;
}

int MMToPixels(double n, double perMM)
{
    return static_cast<int>(std::nearbyint(n * perMM));
}

CoverSettings DefaultCoverSettings(const QString &title)
{
    CoverSettings settings;
    settings.front.title = title;
    settings.front.content = CoverContent::Listing;
    settings.front.titleFont.font = QFont(QStringLiteral("Arial"), 22, QFont::Bold);
    settings.front.contentFont.font = QFont(QStringLiteral("Arial"), 10);
    settings.back.width = 137;
    settings.back.height = 116;
    settings.back.title = title;
    settings.back.content = CoverContent::Comment;
    settings.back.titleFont.font = QFont(QStringLiteral("Arial"), 18, QFont::Normal, true);
    settings.back.contentFont.font = QFont(QStringLiteral("Arial"), 10);
    settings.sideTitle = title;
    settings.sideFont.font = QFont(QStringLiteral("Arial"), 14, QFont::Bold);
    return settings;
}

// At 10 pixels per mm both ways the default settings give a front from 200 to 1400 across and
// down, then a gap of 100. The lower row runs from 1500 to 2660 down: left strip 200 to 260, back
// 260 to 1630, right strip 1630 to 1690. Each length is rounded by itself and added to the edge
// before it, so neighbours share an edge exactly.
CoverGeometry CoverLayout(const CoverSettings &settings, double x, double y)
{
    CoverGeometry geometry;
    const int frontTop = MMToPixels(20, y);
    const int frontLeft = MMToPixels(20, x);
    const int frontBottom = frontTop + MMToPixels(settings.front.height, y);
    geometry.front = Edges(frontLeft, frontTop, frontLeft + MMToPixels(settings.front.width, x), frontBottom);
    const int backTop = frontBottom + MMToPixels(10, y);
    const int backBottom = backTop + MMToPixels(settings.back.height, y);
    const int side = MMToPixels(settings.sideWidth, x);
    const int leftStrip = MMToPixels(20, x);
    const int backLeft = leftStrip + side;
    const int backRight = backLeft + MMToPixels(settings.back.width, x);
    geometry.leftStrip = Edges(leftStrip, backTop, backLeft, backBottom);
    geometry.back = Edges(backLeft, backTop, backRight, backBottom);
    geometry.rightStrip = Edges(backRight, backTop, backRight + side, backBottom);
    // 0.2 mm at the mean of the two resolutions, but at least 3 pixels: 10 pixels per mm would
    // give 2 and so becomes 3, while 25 gives 5.
    geometry.pen = std::max(3, static_cast<int>(std::nearbyint((x + y) * 0.2 / 2)));
    return geometry;
}

void DrawCover(QPainter &painter, const QRect &page, double x, double y, const CoverSettings &settings,
               const RootListing &listing, const QString &comment)
{
    const CoverGeometry geometry = CoverLayout(settings, x, y);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(page, Qt::white);
    DrawPart(painter, geometry.front, x, y, settings.front, listing, comment);
    DrawPart(painter, geometry.back, x, y, settings.back, listing, comment);
    for (const QRect &strip : {geometry.leftStrip, geometry.rightStrip}) {
        painter.fillRect(strip, settings.sideColor);
        DrawSideTitle(painter, strip, x, y, settings);
    }
    QPen pen(QColor(0xC0, 0xC0, 0xC0));
    pen.setWidth(geometry.pen);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QRect &frame : {geometry.front, geometry.back, geometry.leftStrip, geometry.rightStrip})
        painter.drawRect(frame);
    painter.restore();
}

int DrawRootListing(QPainter &painter, const QRect &content, double x, const RootListing &listing)
{
    const int middle = content.left() + content.width() / 2;
    const int gap = MMToPixels(3, x);
    const QRect columns[] = {Edges(content.left(), content.top(), middle - gap, content.top() + content.height()),
                             Edges(middle + gap, content.top(), content.left() + content.width(),
                                   content.top() + content.height())};
    const int pitch = LineHeight(painter, painter.font());
    if (pitch <= 0)
        return 0;
    const QFontMetrics metrics(painter.font(), painter.device());
    // Counts across both columns, so the right one goes on with the entry after the last that
    // fitted on the left.
    std::size_t next = 0;
    for (const QRect &column : columns) {
        // bottom() + 1 - top is the height still free: a column 100 high with lines of 30 takes
        // three and leaves the last 10 empty.
        for (int top = column.top(); next < listing.size() && column.bottom() + 1 - top >= pitch; top += pitch) {
            const QRect line(column.left(), top, column.width(), pitch);
            painter.save();
            painter.setClipRect(column);
            const QString size = listing[next].size.trimmed();
            // A name too long for its line is cut short with an ellipsis rather than
            // drawn under the size.
            const int nameWidth = column.width() - metrics.horizontalAdvance(size + QLatin1Char(' '));
            painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             metrics.elidedText(listing[next].name.trimmed(), Qt::ElideRight, std::max(0, nameWidth)));
            painter.drawText(line, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, size);
            painter.restore();
            ++next;
        }
    }
    return static_cast<int>(next);
}

} // namespace quorbis
