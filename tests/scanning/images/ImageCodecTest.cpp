// The image codec on a worker thread with no display: decoding from a file and from
// memory, exact-size thumbnails, JPEG into memory, scaled drawing, compositing.

#include "ImageFiles.h"
#include "scanning/images/ImageCodec.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>
#include <thread>

using namespace quorbis;

namespace {

TEST(ImageCodecTest, WorksOnWorkerThreadWithoutDisplay)
{
    ASSERT_EQ(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr);
    const QString folder = TestSupport::NewFolder(QStringLiteral("codec"));
    const QString tiff = ImageFiles::Convert(folder, QStringLiteral("scan.tiff"),
                                             {QStringLiteral("-size"), QStringLiteral("40x20"),
                                              QStringLiteral("xc:red")});
    QSize size;
    QByteArray jpeg;
    std::thread worker([&] {
        size = ImageCodec::PixelSize(tiff);
        jpeg = ImageCodec::EncodeJPEG(ImageCodec::Thumbnail(ImageCodec::Load(tiff), QSize(17, 9)), 50);
    });
    worker.join();
    EXPECT_EQ(size, QSize(40, 20));
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    const QImage decoded = ImageCodec::Load(jpeg);
    EXPECT_EQ(decoded.size(), QSize(17, 9));
    EXPECT_GT(qRed(decoded.pixel(8, 4)), 240);

    EXPECT_FALSE(ImageCodec::PixelSize(folder).isValid());
    EXPECT_TRUE(ImageCodec::Load(QByteArray("not an image")).isNull());
    EXPECT_TRUE(ImageCodec::EncodeJPEG(QImage(), 50).isEmpty());
    EXPECT_TRUE(ImageCodec::Thumbnail(decoded, QSize(0, 5)).isNull());
}

TEST(ImageCodecTest, DrawsScaledAndCompositesOverBackground)
{
    QImage source(2, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(0, 0, 255, 255));
    source.setPixel(1, 0, qRgba(0, 0, 0, 0));

    const QImage flat = ImageCodec::OverBackground(source, QColor(0, 255, 0));
    EXPECT_FALSE(flat.hasAlphaChannel());
    EXPECT_EQ(flat.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(flat.pixel(1, 0), qRgb(0, 255, 0));

    // Drawn into the right half of a white canvas: the left half stays white, the
    // blue pixel fills the first half of the rectangle.
    QImage canvas(40, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    ImageCodec::DrawScaled(painter, flat, QRect(20, 0, 20, 10), true);
    painter.end();
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(22, 5), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(38, 5), qRgb(0, 255, 0));
}

} // namespace
