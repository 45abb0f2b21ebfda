// The cover sheet's geometry and its root listing, drawn on images of a known resolution.

#include "output/CoverSheet.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// An A4 sheet at dpi dots per inch, so that the fonts' points turn into its pixels.
QImage Sheet(int dpi, double perMM)
{
    // At 96 dpi perMM is 96 / 25.4 = 3.78, which makes the sheet 794 x 1123 pixels. This QImage
    // constructor leaves the pixels uninitialized, so a test has to paint or fill the sheet before
    // it reads a colour from it.
    QImage image(MMToPixels(210, perMM), MMToPixels(297, perMM), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

RootListing Lines(int count)
{
    // Each name and size ends in a space, as they do in the listings that DialogCoverProgress
    // composes.
    RootListing listing;
    for (int i = 0; i < count; ++i)
        listing.push_back({QStringLiteral("FILE%1 ").arg(i), QStringLiteral("%1 KB ").arg(i)});
    return listing;
}

TEST(CoverSheet, GeometryAtScreenAndPrinterResolutions)
{
    const CoverSettings defaults = DefaultCoverSettings(QStringLiteral("CD"));
    const double screen = PixelsPerMM(96);
    EXPECT_NEAR(screen, 3.78, 0.005);
    const CoverGeometry at96 = CoverLayout(defaults, screen, screen);
    // 20 mm is 75.6 pixels and rounds to 76; 120 mm is 453.5 pixels and rounds to 454.
    EXPECT_EQ(at96.front, QRect(76, 76, 454, 454));
    // QRect::bottom() is the last row inside the rectangle, 76 + 454 - 1 = 529. The 1 steps past
    // it and 38 is a gap of 10 mm (37.8 pixels), so the strips start at row 568.
    EXPECT_EQ(at96.leftStrip.top(), at96.front.bottom() + 1 + 38);
    EXPECT_EQ(at96.leftStrip.left(), 76);
    // left() + width() is the first column past a part, so equality means that the neighbours
    // touch without a gap or a shared column.
    EXPECT_EQ(at96.back.left(), at96.leftStrip.left() + at96.leftStrip.width());
    EXPECT_EQ(at96.rightStrip.left(), at96.back.left() + at96.back.width());
    EXPECT_EQ(at96.back.height(), MMToPixels(116, screen));
    EXPECT_EQ(at96.pen, 3);

    const double printer = PixelsPerMM(600);
    const CoverGeometry at600 = CoverLayout(defaults, printer, printer);
    EXPECT_EQ(at600.pen, 5);
    EXPECT_EQ(at600.front.topLeft(), QPoint(472, 472));

    // The widest back: 204 mm from 20 mm on.
    CoverSettings widest = defaults;
    widest.sideWidth = 12;
    widest.back.width = 180;
    // At one pixel per millimetre the pixels read as millimetres: 12 + 180 + 12 = 204 from the
    // left strip's start to the right strip's end.
    const CoverGeometry wide = CoverLayout(widest, 1.0, 1.0);
    EXPECT_EQ(wide.leftStrip.left(), 20);
    EXPECT_EQ(wide.rightStrip.left() + wide.rightStrip.width() - wide.leftStrip.left(), 204);
}

TEST(CoverSheet, DrawnSheetShowsPartsFramesAndNoContentWhenNoneChosen)
{
    CoverSettings settings = DefaultCoverSettings(QString());
    settings.front.color = Qt::red;
    settings.back.color = Qt::blue;
    // With None on both faces, the five listing lines and the comment passed to DrawCover below
    // must leave no mark.
    settings.front.content = CoverContent::None;
    settings.back.content = CoverContent::None;
    const double perMM = PixelsPerMM(96);
    QImage sheet = Sheet(96, perMM);
    {
        // The sheet was not filled first, so the white pixel expected at (10, 10) has to come from
        // DrawCover itself. The block ends the painter before the pixels are read.
        QPainter painter(&sheet);
        DrawCover(painter, sheet.rect(), perMM, perMM, settings, Lines(5), QStringLiteral("comment"));
    }
    const CoverGeometry geometry = CoverLayout(settings, perMM, perMM);
    const QPoint inside = geometry.front.center();
    EXPECT_EQ(sheet.pixelColor(inside), QColor(Qt::red));
    EXPECT_EQ(sheet.pixelColor(geometry.back.center()), QColor(Qt::blue));
    EXPECT_EQ(sheet.pixelColor(geometry.leftStrip.left() + 2, geometry.leftStrip.bottom() - 4), QColor(0xF8, 0xF8, 0xF8));
    // The 3 pixel frame lies across the part's edge, so the front's leftmost column is silver,
    // while 2 pixels inside the strip above already shows the strip's own colour.
    EXPECT_EQ(sheet.pixelColor(geometry.front.left(), inside.y()), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(sheet.pixelColor(10, 10), QColor(Qt::white));
    // No titles and no content: the whole inside of the front is its colour.
    int other = 0;
    // The inset of 3 keeps the frame out of the count. With the front at rows 76 to 529, y runs
    // from 79 to 525.
    for (int y = geometry.front.top() + 3; y < geometry.front.bottom() - 3; ++y)
        for (int x = geometry.front.left() + 3; x < geometry.front.right() - 3; ++x)
            other += sheet.pixelColor(x, y) != QColor(Qt::red);
    EXPECT_EQ(other, 0);
}

TEST(CoverSheet, RootListingFillsLeftColumnThenRightAndCutsAtLastWholeLine)
{
    const double perMM = PixelsPerMM(96);
    QImage sheet = Sheet(96, perMM);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(QFont(QStringLiteral("Arial"), 10));
    // The metrics are taken for the sheet, not the screen, so that the pitch equals the line
    // height the painter uses on this image.
    const int pitch = QFontMetrics(painter.font(), &sheet).height();
    // Three and a half lines high, so that a fourth line would be cut in half if it were drawn.
    const QRect content(100, 100, 300, pitch * 3 + pitch / 2);

    const RootListing example = {{QStringLiteral("MUSIC "), QStringLiteral("4 KB ")},
                                 {QStringLiteral("readme.txt "), QStringLiteral("2 KB ")}};
    EXPECT_EQ(DrawRootListing(painter, content, perMM, example), 2);
    // The name at the left of the left column, the size at its right, nothing in the right column.
    const auto inked = [&sheet](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (sheet.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    // The middle is 100 + 150 = 250. Each column stops 3 mm (11 pixels) short of it, so the left
    // one ends at column 238 and the right one starts at 261.
    const int middle = content.left() + content.width() / 2;
    EXPECT_TRUE(inked(QRect(content.left(), content.top(), 30, pitch)));
    EXPECT_TRUE(inked(QRect(middle - MMToPixels(3, perMM) - 30, content.top(), 30, pitch)));
    EXPECT_FALSE(inked(QRect(middle + 1, content.top(), content.right() - middle, content.height())));
    EXPECT_FALSE(inked(QRect(content.left(), content.top() + 2 * pitch, content.width(), pitch)));

    // Three whole lines fit in each column; the half line below them stays empty.
    sheet.fill(Qt::white);
    // Twenty entries are offered, and two columns of three lines take six; the return value counts
    // the entries drawn, not those given.
    EXPECT_EQ(DrawRootListing(painter, content, perMM, Lines(20)), 6);
    EXPECT_TRUE(inked(QRect(middle + MMToPixels(3, perMM), content.top() + 2 * pitch, 30, pitch)));
    EXPECT_FALSE(inked(QRect(content.left(), content.top() + 3 * pitch, content.width(), content.height() - 3 * pitch)));
    EXPECT_EQ(DrawRootListing(painter, content, perMM, {}), 0);

    // A name longer than its line ends in an ellipsis and leaves the size clear.
    sheet.fill(Qt::white);
    // This size has no trailing space, so its measured width gives the column where its first
    // character starts.
    const QString size = QStringLiteral("1 486 KB");
    EXPECT_EQ(DrawRootListing(painter, content, perMM, {{QString(60, QLatin1Char('W')) + QLatin1Char(' '), size}}), 1);
    const QFontMetrics metrics(painter.font(), &sheet);
    const int columnRight = middle - MMToPixels(3, perMM) - 1;
    // The size is set flush right in the left column, so its start is found by stepping back from
    // the column's end by its width.
    const int sizeLeft = columnRight + 1 - metrics.horizontalAdvance(size);
    const int nameEnd = sizeLeft - metrics.horizontalAdvance(QLatin1Char(' '));
    EXPECT_TRUE(inked(QRect(nameEnd - 20, content.top(), 20, pitch)));
    // The gap between name and size is one space wide. The area runs from nameEnd + 1 to sizeLeft
    // - 2, which leaves a pixel at each side for the glyphs' soft edges.
    EXPECT_FALSE(inked(QRect(nameEnd + 1, content.top(), sizeLeft - nameEnd - 2, pitch)));
}

} // namespace
