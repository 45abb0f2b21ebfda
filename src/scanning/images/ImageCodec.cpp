#include "scanning/images/ImageCodec.h"

#include "scanning/SourceFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <atomic>
#include <limits>
#include <mutex>
#include <png.h>
#include <tiffio.h>

namespace quorbis {

namespace {

// Enough for a 6000 x 6000 scan at 16 bits per channel (288 MB, decoded whole:
// only JPEG decodes at a reduced scale); a header claiming far more is refused.
constexpr int kAllocationLimitMb = 1024;

std::atomic<QLoggingCategory::CategoryFilter> g_previousFilter{nullptr};

// Damaged and refused images are ordinary input to a cataloguer, so what the
// decoders say about them (Qt's image I/O categories) is kept quiet.
void QuietImageCategories(QLoggingCategory *category)
{
    // Null only while the filter is being installed; the categories then keep
    // the state the rules gave them.
    if (const QLoggingCategory::CategoryFilter previous = g_previousFilter.load())
        previous(category);
    const QLatin1StringView name(category->categoryName());
    if (name.startsWith(QLatin1StringView("qt.gui.imageio")) || name.startsWith(QLatin1StringView("qt.imageformats")))
        for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            category->setEnabled(type, false);
}

// Once per process. libtiff writes its messages straight to stderr unless its
// handlers are cleared; the TIFF image plugin shares this one libtiff.
void QuietDecoders()
{
    static std::once_flag quieted;
    std::call_once(quieted, [] {
        g_previousFilter.store(QLoggingCategory::installFilter(QuietImageCategories));
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// A reader that never follows EXIF rotation: sizes and thumbnails are as stored.
void PrepareReader(QImageReader &reader)
{
    QuietDecoders();
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMb);
}

// Regular files only (a FIFO would block the reader); buffered, since some
// decoders read a few bytes at a time.
bool OpenImageFile(QFile &file)
{
    return IsRegularFile(file.fileName()) && file.open(QIODevice::ReadOnly);
}

// PNG files are decoded by libpng's simplified reader, which keeps its messages in
// the image: Qt's PNG reader leaves libpng's own error handler in place, and that
// one prints every damaged or cut-short file on stderr ("libpng error: Read Error").
class PngDecoder {
public:
    explicit PngDecoder(const QByteArray &bytes) : m_bytes(bytes)
    {
        m_image.version = PNG_IMAGE_VERSION;
        m_open = png_image_begin_read_from_memory(&m_image, m_bytes.constData(),
                                                  static_cast<std::size_t>(m_bytes.size()))
                 != 0;
    }
    ~PngDecoder() { png_image_free(&m_image); }
    PngDecoder(const PngDecoder &) = delete;
    PngDecoder &operator=(const PngDecoder &) = delete;

    // As the header gives it; invalid when the file is no PNG or is cut before its pixels.
    QSize Size() const
    {
        constexpr auto kMostPixels = static_cast<png_uint_32>(std::numeric_limits<int>::max());
        if (!m_open || m_image.width > kMostPixels || m_image.height > kMostPixels)
            return {};
        return {static_cast<int>(m_image.width), static_cast<int>(m_image.height)};
    }

    // 8 bits per channel, with alpha only when the file has some; null when the
    // pixels cannot be decoded or would take more than the allocation limit.
    QImage Read()
    {
        const QSize size = Size();
        if (size.isEmpty())
            return {};
        const bool alpha = (m_image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        m_image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        constexpr qint64 kLimitBytes = qint64(kAllocationLimitMb) * 1024 * 1024;
        if (qint64(size.width()) * size.height() * (alpha ? 4 : 3) > kLimitBytes)
            return {};
        QImage image(size, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        if (image.isNull())
            return {};
        // The stride counts components, which are bytes at 8 bits per channel.
        if (png_image_finish_read(&m_image, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()),
                                  nullptr)
            == 0)
            return {};
        return image;
    }

private:
    QByteArray m_bytes; // read from until the image is freed
    png_image m_image{};
    bool m_open = false;
};

constexpr qint64 kPngSignatureSize = 8;

bool IsPng(QIODevice &device)
{
    const QByteArray start = device.peek(kPngSignatureSize);
    return start.size() == kPngSignatureSize
           && png_sig_cmp(reinterpret_cast<png_const_bytep>(start.constData()), 0, kPngSignatureSize) == 0;
}

// The rest of the device; empty when it is larger than the allocation limit.
QByteArray ReadAllBounded(QIODevice &device)
{
    constexpr qint64 kLimitBytes = qint64(kAllocationLimitMb) * 1024 * 1024;
    if (device.size() - device.pos() > kLimitBytes)
        return {};
    return device.readAll();
}

QImage ReadWhole(QIODevice &device)
{
    if (IsPng(device))
        return PngDecoder(ReadAllBounded(device)).Read();
    QImageReader reader(&device);
    PrepareReader(reader);
    return reader.read();
}

} // namespace

QSize ImageCodec::PixelSize(const QString &fileName)
{
    QFile file(fileName);
    if (!OpenImageFile(file))
        return {};
    if (IsPng(file))
        return PngDecoder(ReadAllBounded(file)).Size();
    QImageReader reader(&file);
    PrepareReader(reader);
    if (!reader.canRead())
        return {};
    // A size of no pixels is no image: decoding it fails (a null image has that size).
    const QSize size = reader.size();
    if (size.isValid())
        return size.isEmpty() ? QSize() : size;
    // Some formats tell their size only by decoding.
    file.seek(0);
    const QImage image = ReadWhole(file);
    return image.isNull() ? QSize() : image.size();
}

QImage ImageCodec::Load(const QString &fileName)
{
    QFile file(fileName);
    if (!OpenImageFile(file))
        return {};
    return ReadWhole(file);
}

QImage ImageCodec::Load(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return ReadWhole(buffer);
}

QImage ImageCodec::Thumbnail(const QString &fileName, const QSize &size)
{
    if (size.isEmpty())
        return {};
    QFile file(fileName);
    if (!OpenImageFile(file))
        return {};
    if (IsPng(file))
        return Thumbnail(ReadWhole(file), size);
    QImageReader reader(&file);
    PrepareReader(reader);
    // Reduced decoding only for JPEG, where it saves holding the whole photo; other
    // handlers' scaling drops the transparency of indexed images.
    if (reader.format() == "jpeg")
        reader.setScaledSize(size);
    const QImage image = reader.read();
    return image.size() == size ? image : Thumbnail(image, size);
}

QImage ImageCodec::Thumbnail(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    // Scaling an indexed image with transparent entries loses them; a true-colour
    // copy keeps them.
    const QImage source = image.hasAlphaChannel() && image.format() != QImage::Format_ARGB32_Premultiplied
                              ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              : image;
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray ImageCodec::EncodeJPEG(const QImage &image, int quality)
{
    if (image.isNull() || !CanEncodeJPEG())
        return {};
    QBuffer buffer;
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    const QImage opaque = image.hasAlphaChannel() ? OverBackground(image, Qt::white) : image;
    if (!writer.write(opaque))
        return {};
    return buffer.data();
}

bool ImageCodec::CanEncodeJPEG()
{
    static const bool available = QImageWriter::supportedMimeTypes().contains("image/jpeg");
    return available;
}

void ImageCodec::DrawScaled(QPainter &painter, const QImage &image, const QRect &target, bool highQuality)
{
    if (image.isNull() || target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, highQuality);
    painter.setRenderHint(QPainter::Antialiasing, highQuality);
    painter.drawImage(target, image);
    painter.restore();
}

QImage ImageCodec::OverBackground(const QImage &image, const QColor &background)
{
    if (image.isNull())
        return {};
    QImage result(image.size(), QImage::Format_RGB32);
    result.fill(background);
    QPainter painter(&result);
    painter.drawImage(0, 0, image);
    painter.end();
    return result;
}

} // namespace quorbis
