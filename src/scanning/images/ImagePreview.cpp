/*
 * Adds the pixel dimensions of an image to its entry and attaches a small JPEG of it. The
 * extension gate comes first, then the size is read, and the thumbnail is made from the size
 * worked out by PreviewSize.
 */
#include "scanning/images/ImagePreview.h"

#include "scanning/images/ImageCodec.h"
#include "scanning/images/ImageText.h"
#include "shell/ErrorReport.h"

#include <cstring>

namespace quorbis {

namespace {

constexpr char kMakeImagePreviewTag[] = "{A58D4E1D-1A0A-43CF-B3EC-0BBF6D305418}";
constexpr QLatin1StringView kGate("<bmp><dib><rle><jpg><jpeg><jpe><jfif><gif><emf><wmf><tiff><tif><png><ico>");
constexpr int kPreviewQuality = 50;

int ScaledSide(int side, int longSide)
{
    return qRound(static_cast<double>(side) * kPreviewSide / longSide);
}

} // namespace

QSize PreviewSize(const QSize &imageSize)
{
    const int width = imageSize.width();
    const int height = imageSize.height();
    if (width <= kPreviewSide && height <= kPreviewSide)
        return imageSize;
    // A 4000 x 3000 image becomes 128 x 96, since 3000 * 128 / 4000 = 96. A very thin one may
    // round to zero: 10000 x 10 gives 128 x 0, for which no thumbnail is made.
    if (height < width)
        return {kPreviewSide, ScaledSide(height, width)};
    return {ScaledSide(width, height), kPreviewSide};
}

void MakeImagePreview(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    if (!PassesGate(fileName, kGate))
        return;
    Guarded(kMakeImagePreviewTag, [&] {
        const QSize size = ImageCodec::PixelSize(fileName);
        if (!size.isValid())
            return;
        // Added before the decoding, so it stays when no thumbnail can be made.
        file.AddProperty(QStringLiteral("Dimensions"), QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
        if (size.isEmpty())
            return;
        const QImage thumbnail = ImageCodec::Thumbnail(fileName, PreviewSize(size));
        const QByteArray jpeg = ImageCodec::EncodeJPEG(thumbnail, kPreviewQuality);
        if (jpeg.isEmpty())
            return;
        // AttachData must have room for the whole JPEG before the copy below.
        file.SetAttachSize(static_cast<std::int32_t>(jpeg.size()));
        file.AttachType = atImage;
        std::memcpy(file.AttachData.data(), jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
    });
}

} // namespace quorbis
