#pragma once
// The one place where raster images are decoded, scaled, encoded and drawn. Built on
// QImage and its readers and writers only, so every call works on a worker thread
// and without a display (no QGuiApplication needed).

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace quorbis {

class ImageCodec {
public:
    // The pixel size as stored (no rotation applied), read from the header where the
    // format allows; invalid when the file is not an image this codec can read or
    // holds no pixels (a cut-short file whose decoding fails).
    static QSize PixelSize(const QString &fileName);
    // Whole images; a null image when they cannot be decoded.
    static QImage Load(const QString &fileName);
    static QImage Load(const QByteArray &bytes);

    // An image of exactly size pixels, smoothly scaled. From a file, formats that can
    // decode at a reduced scale (JPEG) do so, so a large photo is never held whole.
    // Null when decoding fails or size is empty.
    static QImage Thumbnail(const QString &fileName, const QSize &size);
    static QImage Thumbnail(const QImage &image, const QSize &size);

    // One complete JPEG file; empty when encoding fails. Transparent parts are laid
    // over white first, since JPEG keeps no alpha.
    static QByteArray EncodeJPEG(const QImage &image, int quality);
    // Whether a JPEG encoder is available at all (checked once).
    static bool CanEncodeJPEG();

    // Draws image scaled to fill target; highQuality asks for smooth interpolation
    // and anti-aliasing.
    static void DrawScaled(QPainter &painter, const QImage &image, const QRect &target, bool highQuality);
    // An opaque copy of image with its transparent parts filled with background.
    static QImage OverBackground(const QImage &image, const QColor &background);
};

} // namespace quorbis
