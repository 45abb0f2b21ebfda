// The image readers and the preview maker on files written by ImageMagick and
// exiftool, whole and cut short.

#include "ImageFiles.h"
#include "scanning/images/ImageInfo.h"
#include "scanning/images/ImagePreview.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace quorbis;

using ImageFiles::Lines;

namespace {

// The tests share one tagged JPEG, made once before the first of them and only read afterwards; a
// test that needs damaged or renamed bytes writes them to another file in the same folder.
// Changing s_photo inside a test would change what the later ones see.
class ImageReadersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = TestSupport::NewFolder(QStringLiteral("readers"));
        s_photo = ImageFiles::Convert(s_folder, QStringLiteral("photo.jpg"),
                                      {QStringLiteral("-size"), QStringLiteral("3000x2000"),
                                       QStringLiteral("gradient:red-blue")});
        // Each tag except the comment comes back as a line of the expected list in the first test,
        // some of them rewritten by the reader: 1/250 becomes 0.004 sec, the ISO of 2 becomes 400
        // and the flash value 1 becomes words. The # after Flash makes exiftool take the raw
        // number instead of its text.
        ImageFiles::ExifTool(
            s_photo,
            {QStringLiteral("-ImageDescription=Lake at dawn"), QStringLiteral("-Make=Maker"),
             QStringLiteral("-Model=M1"), QStringLiteral("-XResolution=72"), QStringLiteral("-YResolution=72"),
             QStringLiteral("-ResolutionUnit=inches"), QStringLiteral("-Copyright=Jane Roe"),
             QStringLiteral("-ExposureTime=1/250"), QStringLiteral("-FNumber=2.8"), QStringLiteral("-ISO=2"),
             QStringLiteral("-ExifIFD:Flash#=1"), QStringLiteral("-FocalLength=50"),
             QStringLiteral("-Keywords=one"), QStringLiteral("-Keywords=two"), QStringLiteral("-Keywords=three"),
             QStringLiteral("-Comment=second\nline")});
        // A first comment segment right after the start of image: the later one wins.
        QByteArray bytes = TestSupport::ReadFile(s_photo);
        // Offset 2 is just behind the two-byte start marker. FF FE opens a comment segment and its
        // length 00 07 counts itself plus the five letters, so 9 bytes go in. The literal is split
        // because f is a hex digit and would otherwise be taken into the escape before it.
        bytes.insert(2, QByteArray("\xFF\xFE\x00\x07" "first", 9));
        TestSupport::WriteFile(s_photo, bytes);
    }

    // Runs one extractor on a fresh record with fresh parameters, so nothing carries over between
    // calls. To see two extractors work on one record, a test calls the second itself on the
    // record returned here.
    static FilePtr Read(ExtractorFunction extractor, const QString &path)
    {
        FilePtr file = TQORBFile::Acquire();
        TScanningParams params;
        extractor(path, *file, params);
        return file;
    }

    static QString s_folder;
    static QString s_photo;
};

QString ImageReadersTest::s_folder;
QString ImageReadersTest::s_photo;

TEST_F(ImageReadersTest, JpegGivesExifIptcCommentAndDimensionsLast)
{
    // The order of the two calls decides the result: the preview maker adds its Dimensions line
    // behind what the EXIF and IPTC reader has already put into Properties.
    FilePtr file = Read(ReadJPGInfo, s_photo);
    TScanningParams params;
    MakeImagePreview(s_photo, *file, params);
    const QStringList expected{
        QStringLiteral("Title=Lake at dawn"),
        QStringLiteral("Make=Maker"),
        QStringLiteral("Model=M1"),
        QStringLiteral("Resolution X=72"),
        QStringLiteral("Resolution Y=72"),
        QStringLiteral("Resolution Unit=inches"),
        QStringLiteral("Copyright=Jane Roe"),
        QStringLiteral("Exposure time=0.004 sec"),
        QStringLiteral("FNumber=2.8"),
        QStringLiteral("ISO Equivalent=400"),
        QStringLiteral("Flash=Flash fired"),
        QStringLiteral("Focal length=50.0 mm"),
        QStringLiteral("Keywords=one"),
        QStringLiteral("Keywords=two"),
        QStringLiteral("Keywords=three"),
        QStringLiteral("Dimensions=3000 x 2000"),
    };
    // Comparing the whole text rather than single lines also checks the order, the three repeated
    // keywords and that CR LF stands between lines but not after the last.
    EXPECT_EQ(file->Properties.toStdString(), expected.join(QStringLiteral("\r\n")).toStdString());
    EXPECT_EQ(file->Comment, QStringLiteral("second\r\nline"));
    EXPECT_EQ(file->AttachType, atImage);
}

// The preview must fit into 128 x 128 without enlarging: 3000 x 2000 scales by 128/3000, giving a
// height of 85.33 and so 85, while 100 x 60 keeps its size. The cases also cover upright and
// transparent images and one exactly at the limit, each in a different file format.
TEST_F(ImageReadersTest, PreviewKeepsProportionsAndDecodesAsJpeg)
{
    struct Case {
        const char *size;
        const char *name;
        QSize preview;
        const char *colour;
        QColor shown; // transparent parts show white, JPEG keeps no alpha
    };
    const Case cases[] = {
        {"3000x2000", "wide.jpg", {128, 85}, "xc:orange", QColor(255, 165, 0)},
        {"2000x3000", "tall.tif", {85, 128}, "xc:orange", QColor(255, 165, 0)},
        {"100x60", "small.gif", {100, 60}, "xc:blue", QColor(0, 0, 255)},
        {"128x128", "edge.bmp", {128, 128}, "xc:orange", QColor(255, 165, 0)},
        {"300x200", "clear.png", {128, 85}, "xc:none", QColor(255, 255, 255)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = ImageFiles::Convert(s_folder, QString::fromLatin1(c.name),
                                                 {QStringLiteral("-size"), QString::fromLatin1(c.size),
                                                  QString::fromLatin1(c.colour)});
        FilePtr file = Read(MakeImagePreview, path);
        EXPECT_EQ(file->Properties, QStringLiteral("Dimensions=") + QString::fromLatin1(c.size).replace(
                                        QLatin1Char('x'), QStringLiteral(" x ")));
        ASSERT_EQ(file->AttachType, atImage);
        QBuffer buffer(&file->AttachData);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage preview = reader.read();
        EXPECT_EQ(preview.size(), c.preview);
        const QColor centre = preview.pixelColor(preview.width() / 2, preview.height() / 2);
        EXPECT_NEAR(centre.red(), c.shown.red(), 8);
        EXPECT_NEAR(centre.green(), c.shown.green(), 8);
        EXPECT_NEAR(centre.blue(), c.shown.blue(), 8);
    }
}

TEST_F(ImageReadersTest, TiffGivesExifAndPreview)
{
    const QString path = ImageFiles::Convert(s_folder, QStringLiteral("scan.tif"),
                                             {QStringLiteral("-size"), QStringLiteral("300x150"),
                                              QStringLiteral("gradient:white-black")});
    ImageFiles::ExifTool(path, {QStringLiteral("-Make=Scanner Co"), QStringLiteral("-Model=S 9"),
                                QStringLiteral("-Artist=Jane Roe")});
    FilePtr file = Read(ReadTIFInfo, path);
    const QStringList lines = Lines(file->Properties);
    // indexOf gives -1 for an absent line. As long as Make is found, the two greater-than checks
    // therefore prove both presence and order; the order of Model and Artist between themselves is
    // left open.
    const qsizetype make = lines.indexOf(QStringLiteral("Make=Scanner Co"));
    EXPECT_GE(make, 0) << file->Properties.toStdString();
    EXPECT_GT(lines.indexOf(QStringLiteral("Model=S 9")), make);
    EXPECT_GT(lines.indexOf(QStringLiteral("Artist=Jane Roe")), make);

    TScanningParams params;
    MakeImagePreview(path, *file, params);
    EXPECT_TRUE(file->Properties.endsWith(QStringLiteral("\r\nDimensions=300 x 150")));
    EXPECT_EQ(file->AttachType, atImage);
}

TEST_F(ImageReadersTest, PngTextChunksAndPhotoshopIptc)
{
    const QString png = ImageFiles::Convert(s_folder, QStringLiteral("note.png"),
                                            {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:blue")});
    ImageFiles::ExifTool(png, {QStringLiteral("-PNG:Author=Jane Roe")});
    EXPECT_TRUE(Lines(Read(ReadPNGInfo, png)->Properties).contains(QStringLiteral("Author=Jane Roe")));

    const QString psd = ImageFiles::Convert(s_folder, QStringLiteral("layers.psd"),
                                            {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:green")});
    ImageFiles::ExifTool(psd, {QStringLiteral("-IPTC:ObjectName=Harbour"), QStringLiteral("-IPTC:Keywords=sea"),
                               QStringLiteral("-IPTC:City=Port")});
    EXPECT_EQ(Lines(Read(ReadPSDInfo, psd)->Properties),
              (QStringList{QStringLiteral("Object name=Harbour"), QStringLiteral("Keywords=sea"),
                           QStringLiteral("City=Port")}));
}

// Cut before their pixels (a download broken off): no "Dimensions", no preview,
// as for any file that is no image.
TEST_F(ImageReadersTest, ImagesCutBeforeTheirPixelsGetNoDimensions)
{
    // Enough is left for the size to be known: a PNG's signature and IHDR chunk take 8 + 25 = 33
    // bytes, so the 60 kept here include width and height. The expected result is still empty,
    // which means Dimensions may be written only for a picture that can be decoded.
    const struct {
        const char *name;
        qsizetype length;
    } cases[] = {{"cut.png", 60}, {"cut.jpg", 200}, {"cut.gif", 200}, {"cut.bmp", 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString whole = ImageFiles::Convert(s_folder, QStringLiteral("whole-") + name,
                                                  {QStringLiteral("-size"), QStringLiteral("300x200"),
                                                   QStringLiteral("gradient:red-blue")});
        const QString cut = s_folder + QLatin1Char('/') + name;
        TestSupport::WriteFile(cut, TestSupport::ReadFile(whole).first(c.length));
        const FilePtr file = Read(MakeImagePreview, cut);
        EXPECT_EQ(file->Properties, QString());
        EXPECT_EQ(file->AttachType, atNone);
    }
}

// A file cut anywhere gives, in order, a part of what the whole file gives.
TEST_F(ImageReadersTest, TruncatedFilesStopQuietly)
{
    const QString cut = s_folder + QStringLiteral("/cut.jpg");
    const QByteArray whole = TestSupport::ReadFile(s_photo);
    const QStringList all = Lines(Read(ReadJPGInfo, s_photo)->Properties);
    // The short lengths break inside the structure: 0 is an empty file, 1 half of the start
    // marker, 2 the marker alone, and 5 ends between the two length bytes of the inserted comment
    // segment. The larger ones are spread over what follows.
    for (qsizetype length : {0, 1, 2, 5, 30, 100, 200, 300, 400, 500, 700}) {
        SCOPED_TRACE(length);
        TestSupport::WriteFile(cut, whole.first(length));
        qsizetype next = 0;
        for (const QString &line : Lines(Read(ReadJPGInfo, cut)->Properties)) {
            // Searching from next and then stepping past the hit makes this a test for an ordered
            // subset. If Title is found at 0 and Make at 1, next is 2, and a second Title after
            // them gives -1 and fails, as does a value cut off in the middle.
            next = all.indexOf(line, next);
            ASSERT_GE(next, 0) << line.toStdString();
            ++next;
        }
        TScanningParams params;
        FilePtr file = TQORBFile::Acquire();
        MakeImagePreview(cut, *file, params); // whatever Qt makes of it, no crash
    }
}

TEST_F(ImageReadersTest, GatesAndUnreadableFiles)
{
    // The bytes are those of the good photo, so only the name can cause the empty results: .jpgx
    // must not pass for .jpg.
    const QString renamed = s_folder + QStringLiteral("/photo.jpgx");
    TestSupport::WriteFile(renamed, TestSupport::ReadFile(s_photo));
    EXPECT_TRUE(Read(ReadJPGInfo, renamed)->Properties.isEmpty());
    EXPECT_TRUE(Read(MakeImagePreview, renamed)->Properties.isEmpty());

    const QString upper = s_folder + QStringLiteral("/PHOTO.JPG");
    TestSupport::WriteFile(upper, TestSupport::ReadFile(s_photo));
    EXPECT_FALSE(Read(ReadJPGInfo, upper)->Properties.isEmpty());

    // Not an image at all: no "Dimensions", no attachment.
    const QString fake = s_folder + QStringLiteral("/fake.png");
    TestSupport::WriteFile(fake, QByteArray("plain text, not a picture"));
    FilePtr file = Read(MakeImagePreview, fake);
    EXPECT_TRUE(file->Properties.isEmpty());
    EXPECT_EQ(file->AttachType, atNone);
    EXPECT_TRUE(Read(ReadJPGInfo, s_folder + QStringLiteral("/missing.jpg"))->Properties.isEmpty());
}

// A red 6000 x 6000 image at 16 bits per channel, "png" or "tif", made once by
// ImageMagick: it decodes to 288 MB, more than Qt's default allocation limit.
QString LargeImage(const QString &format)
{
    // The folder is made once per process and shared by both formats and both tests, so the early
    // return below spares a second run of convert on 36 million pixels.
    static const QString folder = TestSupport::NewFolder(QStringLiteral("large"));
    const QString path = folder + QStringLiteral("/big.") + format;
    if (QFile::exists(path))
        return path;
    QStringList arguments = {QStringLiteral("-size"), QStringLiteral("6000x6000"), QStringLiteral("xc:red"),
                             QStringLiteral("-depth"), QStringLiteral("16")};
    // Left to itself, ImageMagick may store a plain red picture with fewer bits or a palette; the
    // defines force 16 bits and truecolour. Four channels of 2 bytes then make 6000 x 6000 x 8 =
    // 288,000,000 bytes in memory, whereas 256 MiB are 268,435,456.
    if (format == QLatin1String("png"))
        arguments << QStringLiteral("-define") << QStringLiteral("png:bit-depth=16") << QStringLiteral("-define")
                  << QStringLiteral("png:color-type=2");
    else
        arguments << QStringLiteral("-compress") << QStringLiteral("zip");
    return ImageFiles::Convert(folder, QStringLiteral("big.") + format, arguments);
}

// Result of one run of the command line program. ExitCode stays -1 and both outputs stay empty if
// it did not start, crashed or ran out of time, so a test for 0 also covers these.
struct QrbRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

QrbRun QrbInfo(const QString &path)
{
    // A runtime folder of its own, so that Qt has nothing to say about a missing one.
    static const QString runtime = [] {
        const QString folder = TestSupport::NewFolder(QStringLiteral("runtime"));
        // Qt also complains about a runtime folder that others can access, so the owner alone gets
        // rights.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder;
    }();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process.setProcessEnvironment(environment);
    process.start(TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb"),
                  {QStringLiteral("info"), path, QStringLiteral("--json")});
    QrbRun run;
    // Waits up to two minutes, as the large image takes time to decode; on a timeout the
    // destructor of QProcess kills the program.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

TEST(LargeImageTest, SixteenBitPngAndTiffOf6000SquareGetTheirPreview)
{
    for (const QString &format : {QStringLiteral("png"), QStringLiteral("tif")}) {
        SCOPED_TRACE(format.toStdString());
        const QString path = LargeImage(format);
        FilePtr file = TQORBFile::Acquire();
        TScanningParams params;
        MakeImagePreview(path, *file, params);
        EXPECT_EQ(Lines(file->Properties), QStringList{QStringLiteral("Dimensions=6000 x 6000")});
        ASSERT_EQ(file->AttachType, atImage);
        const QImage preview = QImage::fromData(file->AttachData, "JPEG");
        EXPECT_EQ(preview.size(), QSize(128, 128));
        EXPECT_GT(qRed(preview.pixel(64, 64)), 240);
        EXPECT_LT(qBlue(preview.pixel(64, 64)), 16);
    }
}

// What libpng and libtiff say about damaged files, and Qt about the size of
// large ones, never reaches qrb's stderr.
TEST(LargeImageTest, DecoderMessagesStayOffQrbStderr)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("quiet"));
    const QString png = ImageFiles::Convert(folder, QStringLiteral("text.png"),
                                            {QStringLiteral("-size"), QStringLiteral("300x200"),
                                             QStringLiteral("gradient:red-blue"), QStringLiteral("-set"),
                                             QStringLiteral("comment"), QStringLiteral("a text chunk")});
    const QString tif = ImageFiles::Convert(folder, QStringLiteral("whole.tif"),
                                            {QStringLiteral("-size"), QStringLiteral("300x200"),
                                             QStringLiteral("gradient:red-blue")});
    // A text chunk whose CRC is wrong (libpng warns) and a TIFF cut before its
    // directory (libtiff errors).
    QByteArray bytes = TestSupport::ReadFile(png);
    // A PNG chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC. The
    // search finds the type, so the length stands 4 bytes before it, and the assertion keeps that
    // read inside the buffer.
    const qsizetype text = bytes.indexOf("tEXt");
    ASSERT_GT(text, 4);
    const qsizetype length = static_cast<qsizetype>(qFromBigEndian<quint32>(bytes.constData() + text - 4));
    // First CRC byte: past the type and the data, for 20 data bytes at text + 24. XOR with 0xFF
    // flips every bit, so the byte is sure to differ.
    bytes[text + 4 + length] = static_cast<char>(bytes[text + 4 + length] ^ 0xFF);
    TestSupport::WriteFile(folder + QStringLiteral("/crc.png"), bytes);
    TestSupport::WriteFile(folder + QStringLiteral("/cut.tif"), TestSupport::ReadFile(tif).first(20000));
    // A PNG cut short in its pixels (libpng errors).
    const QByteArray whole = TestSupport::ReadFile(png);
    const qsizetype pixels = whole.indexOf("IDAT");
    ASSERT_GT(pixels, 0);
    // Counted from the chunk type, the 100 bytes are the 4 of IDAT and 96 of compressed pixel
    // data.
    TestSupport::WriteFile(folder + QStringLiteral("/cut.png"), whole.first(pixels + 100));

    for (const QString &path : {folder + QStringLiteral("/crc.png"), folder + QStringLiteral("/cut.tif"),
                                folder + QStringLiteral("/cut.png"), LargeImage(QStringLiteral("png"))}) {
        SCOPED_TRACE(path.toStdString());
        const QrbRun run = QrbInfo(path);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Err, QByteArray());
        const QJsonObject entry = QJsonDocument::fromJson(run.Out).object();
        EXPECT_EQ(entry.value(QStringLiteral("name")).toString(), QFileInfo(path).fileName());
        // The cut files have no picture left to show.
        const bool decodable = !QFileInfo(path).fileName().startsWith(QLatin1String("cut."));
        // The wrong CRC sits in a text chunk and leaves the pixels readable, so crc.png still gets
        // its preview. toString() gives an empty string for an absent value too, so either form
        // passes for the cut files.
        EXPECT_EQ(entry.value(QStringLiteral("attach")).toString(), decodable ? QStringLiteral("I") : QString());
    }
}

} // namespace
