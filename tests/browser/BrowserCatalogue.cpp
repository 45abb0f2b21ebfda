/*
 * Builds small catalogue files for the window tests and hands back each file's path together with
 * the IDs of its entries. A writer creates and opens the file, adds entries parent first, since a
 * child finds its parent's ID under the key recorded earlier, and closes the file when it goes out
 * of scope. The Make functions return after the last entry, so the caller gets a closed file that
 * a window can open. The small picture generated here serves as a real image attachment.
 */
#include "BrowserCatalogue.h"

#include "catalogue/QORBDatabase.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace quorbis {

namespace {

// Keeps one catalogue file open for as long as it lives and records each new ID in the caller's
// struct, which therefore has to outlive it. The destructor closes the file.
class CatalogueWriter {
public:
    explicit CatalogueWriter(BrowserCatalogue &catalogue) : m_catalogue(catalogue)
    {
        EXPECT_TRUE(TQORBDatabase::CreateDatabase(catalogue.fileName));
        EXPECT_TRUE(m_db.Open(catalogue.fileName));
    }
    ~CatalogueWriter() { m_db.Close(); }

    // key: "Parent/Name"; the parent's key is the part before the last "/".
    std::int32_t Add(const QString &key, std::uint32_t attributes, std::int64_t size = 0,
                     const QString &properties = {}, const QString &comment = {},
                     char attachType = atNone, const QByteArray &attach = {})
    {
        // For "Disc/Docs/x.txt" the last slash is at 9, so the parent key is "Disc/Docs" and the
        // name "x.txt". A key without a slash goes under parent 0, the top level. A parent key not
        // yet added makes Id() throw.
        const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
        const std::int32_t parent = slash < 0 ? 0 : m_catalogue.Id(key.left(slash));
        FilePtr file = TQORBFile::Acquire(m_db.CreateEntry(parent));
        file->Name = key.mid(slash + 1);
        file->Attributes = attributes;
        file->FileSize = size;
        file->Modified = 36526.5; // 2000-01-01 12:00
        file->Properties = properties;
        file->Comment = comment;
        m_db.WriteEntry(*file);
        m_db.WriteNotes(*file);
        // The attachment is written after the entry itself, and just for entries that have one.
        if (attachType != atNone) {
            file->AttachType = attachType;
            file->AttachData = attach;
            m_db.WriteAttach(*file);
        }
        // Equal names get their own keys: the second one is "key#2".
        QString unique = key;
        // The second "Music/a.txt" is recorded as "Music/a.txt#2", while its stored name stays
        // "a.txt".
        for (int n = 2; m_catalogue.ids.count(unique); ++n)
            unique = key + QStringLiteral("#%1").arg(n);
        m_catalogue.ids[unique] = file->ID;
        return file->ID;
    }

private:
    BrowserCatalogue &m_catalogue;
    TQORBDatabase m_db;
};

} // namespace

QByteArray SmallJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 50);
    return bytes;
}

BrowserCatalogue MakeBrowserCatalogue(const QString &folderName)
{
    BrowserCatalogue catalogue;
    catalogue.fileName = TestSupport::NewFolder(folderName) + QStringLiteral("/Music.qrb");
    CatalogueWriter writer(catalogue);
    writer.Add(QStringLiteral("Music"), faDirectory);
    writer.Add(QStringLiteral("same"), faDirectory);
    writer.Add(QStringLiteral("Same"), faDirectory);
    writer.Add(QStringLiteral("Disc"), faDirectory | faVolume);
    writer.Add(QStringLiteral("pack.zip"), faArchive, 5000);
    writer.Add(QStringLiteral("top.txt"), faArchive, 1);
    writer.Add(QStringLiteral("Disc/Docs"), faDirectory);
    writer.Add(QStringLiteral("Disc/Docs/x.txt"), faArchive, 10);
    writer.Add(QStringLiteral("pack.zip/inner.txt"), faArchive, 20);
    writer.Add(QStringLiteral("same/only.txt"), faArchive, 20);
    // The explicit length of 11 keeps the zero byte and "world"; without it the text would end
    // after "hello".
    writer.Add(QStringLiteral("Music/b.txt"), faArchive, 1024,
               QStringLiteral("Year=1999\r\nNoEquals\r\nA=B=C\r\nTitle=A"), QStringLiteral("liner note"),
               atText, QByteArray("hello\0world", 11));
    writer.Add(QStringLiteral("Music/Sub"), faDirectory, 0, {}, QStringLiteral("sub note"));
    writer.Add(QStringLiteral("Music/cover.jpg"), faArchive, 3000, {}, {}, atImage, SmallJpeg(40, 30));
    writer.Add(QStringLiteral("Music/a.txt"), faArchive | faUnreadable, 0);
    writer.Add(QStringLiteral("Music/a.txt"), faArchive, 2048);
    return catalogue;
}

BrowserCatalogue MakeBigCatalogue(const QString &folderName, int count)
{
    BrowserCatalogue catalogue;
    catalogue.fileName = TestSupport::NewFolder(folderName) + QStringLiteral("/Big.qrb");
    CatalogueWriter writer(catalogue);
    writer.Add(QStringLiteral("Big"), faDirectory);
    // The number is padded to five digits, so file 7 is "Big/file00007.txt" with size 7 and
    // "Index=7", and name order equals number order up to 99999.
    for (int i = 0; i < count; ++i)
        writer.Add(QStringLiteral("Big/file%1.txt").arg(i, 5, 10, QLatin1Char('0')), faArchive, i,
                   QStringLiteral("Index=%1").arg(i));
    return catalogue;
}

} // namespace quorbis
