#pragma once
// The CD box cover sheet: the square front, and the back with a side strip at each
// end, drawn on any device (the preview's image or a printer's page). All sizes are
// millimetres, turned into device pixels by the device's pixels per millimetre.

#include "output/RootListing.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace quorbis {

// Pixels per millimetre of a device of dpi dots per inch.
double PixelsPerMM(double dpi);
// n millimetres as whole pixels at perMM pixels per millimetre, halves to even.
int MMToPixels(double n, double perMM);

struct CoverFont {
    QFont font;
    QColor color = Qt::black;
};

enum class CoverContent { None = 0, Listing = 1, Comment = 2 };

struct CoverPart {
    int width = 120;  // mm
    int height = 120; // mm
    QString title;
    QColor color = Qt::white;
    QString picturePath; // "" = none
    QImage picture;      // null: none, or the file could not be decoded
    CoverContent content = CoverContent::None;
    CoverFont titleFont;
    CoverFont contentFont;
};

struct CoverSettings {
    CoverPart front;
    CoverPart back;
    int sideWidth = 6; // mm
    QString sideTitle;
    QColor sideColor = QColor(0xF8, 0xF8, 0xF8);
    CoverFont sideFont;
};

// The editor's first settings, with title as all three titles.
CoverSettings DefaultCoverSettings(const QString &title);

// Where the parts lie on the sheet, in device pixels from the page's origin.
struct CoverGeometry {
    QRect front;
    QRect back;
    QRect leftStrip;
    QRect rightStrip;
    int pen = 0; // the frames' width
};

CoverGeometry CoverLayout(const CoverSettings &settings, double perMMX, double perMMY);

// Draws the whole sheet; the painter's device resolution sizes the fonts.
void DrawCover(QPainter &painter, const QRect &page, double perMMX, double perMMY, const CoverSettings &settings,
               const RootListing &listing, const QString &comment);
// Draws the listing in two columns of content, the left one first, with the
// painter's font; returns how many lines were drawn (a line that does not fit whole
// is left out).
int DrawRootListing(QPainter &painter, const QRect &content, double perMMX, const RootListing &listing);

} // namespace quorbis
