// The Files list and the Images view follow the shown folder's records: a new
// folder, one edited entry, the panels emptied; the Search list keeps its own hits.

#include "browser/FilesListModel.h"
#include "browser/FolderContents.h"
#include "browser/ImagesModel.h"
#include "browser/SearchHitsModel.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Builds small records in memory and checks the rows and cells that the list models make of them.
// The first test hangs a files model and an images model on one FolderContents, so each change to
// it is seen through both models and their signals. The other tests fill a SearchHitsModel hit by
// hit and check which hits an update or a removal by ID reaches, given the catalogue set as open.
QByteArray Png(const QColor &color)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Image bytes turn the record into an image attachment; without them the attachment fields stay as
// Acquire gave them.
FilePtr Record(std::int32_t id, const char *name, std::uint32_t attributes = faNormal, QByteArray image = {})
{
    FilePtr file = TQORBFile::Acquire(id);
    file->Name = QString::fromLatin1(name);
    file->Attributes = attributes;
    if (!image.isEmpty()) {
        file->AttachType = atImage;
        file->AttachData = std::move(image);
    }
    return file;
}

// The fold calls Add in argument order, so Folder(a, b, c) adds a, then b, then c.
template <class... Records>
TQORBFileList Folder(Records... records)
{
    TQORBFileList list;
    (list.Add(std::move(records)), ...);
    return list;
}

// Reads column 0 from the top row down, so one comparison checks both the names and their order.
QStringList Names(const QAbstractItemModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

TEST(FolderContents, FilesAndImagesFollowReplaceChangeAndClear)
{
    FolderContents contents;
    FilesListModel files(contents);
    ImagesModel images(contents);
    // A spy counts only what is emitted after it is made, so it has to exist before the first
    // Replace.
    QSignalSpy filesReset(&files, &QAbstractItemModel::modelReset);

    contents.Replace(Folder(Record(3, "b.jpg", faNormal, Png(Qt::red)), Record(1, "Sub", faDirectory),
                            Record(2, "a.txt")));
    // Folders first, then the rest by name; the images by name.
    EXPECT_EQ(Names(files), (QStringList{QStringLiteral("Sub"), QStringLiteral("a.txt"), QStringLiteral("b.jpg")}));
    EXPECT_EQ(images.rowCount(), 1);
    EXPECT_EQ(filesReset.count(), 1);

    // One edited entry: its row changes in place, its search note stays.
    contents.Records().Items(0).SearchNote = QStringLiteral("note");
    QSignalSpy filesChanged(&files, &QAbstractItemModel::dataChanged);
    QSignalSpy imagesChanged(&images, &QAbstractItemModel::dataChanged);
    // Blue instead of red lets the pixel check below tell the new picture from the old one. The
    // new name still sorts last, so the row keeps its place. Record sets no search note, so the
    // note has to come from the entry already held.
    FilePtr edited = Record(3, "c.jpg", faNormal, Png(Qt::blue));
    EXPECT_TRUE(contents.UpdateEntry(*edited));
    EXPECT_EQ(Names(files), (QStringList{QStringLiteral("Sub"), QStringLiteral("a.txt"), QStringLiteral("c.jpg")}));
    EXPECT_EQ(contents.Records().Items(0).SearchNote, QStringLiteral("note"));
    EXPECT_EQ(filesChanged.count(), 1);
    ASSERT_EQ(imagesChanged.count(), 1);
    EXPECT_EQ(images.index(0, 0).data(ImagesModel::PreviewImageRole).value<QImage>().pixelColor(0, 0),
              QColor(Qt::blue));
    // An ID that the folder does not hold gives false and no signal: the count stays at 1.
    EXPECT_FALSE(contents.UpdateEntry(*Record(99, "elsewhere")));
    EXPECT_EQ(filesChanged.count(), 1);

    contents.Clear();
    EXPECT_EQ(files.rowCount(), 0);
    EXPECT_EQ(images.rowCount(), 0);
    // A row without a record gives the ID -1.
    EXPECT_EQ(contents.IdAt(0), -1);
}

TEST(SearchHitsModel, OwnsItsHitsWithTheirFoldersAndDropsRemovedEntries)
{
    SearchHitsModel hits;
    hits.AddHit(Record(5, "x.txt"), QStringLiteral("\\Disc\\"));
    hits.AddHit(Record(6, "y.txt"), QStringLiteral("\\Music\\"));
    hits.AddHit(Record(7, "z.txt"), QStringLiteral("\\Other\\"));
    EXPECT_EQ(hits.HitCount(), 3);
    const int folder = hits.SectionOf(EntryListModel::ColFolder);
    // Taking out the middle hit moves z.txt from row 2 to row 1, and its folder has to move with
    // it: row 1 must not show Music.
    hits.RemoveEntries({6});
    EXPECT_EQ(Names(hits), (QStringList{QStringLiteral("x.txt"), QStringLiteral("z.txt")}));
    EXPECT_EQ(hits.index(1, folder).data().toString(), QStringLiteral("\\Other\\"));

    // The record passed in carries no folder, so the hit keeps its own.
    hits.UpdateEntry(*Record(7, "renamed.txt"));
    EXPECT_EQ(hits.index(1, 0).data().toString(), QStringLiteral("renamed.txt"));
    EXPECT_EQ(hits.index(1, folder).data().toString(), QStringLiteral("\\Other\\"));

    hits.ClearHits();
    EXPECT_EQ(hits.rowCount(), 0);
    EXPECT_EQ(hits.HitCount(), 0);
}

// Hits of several catalogues share entry IDs: only the open catalogue's are its entries.
TEST(SearchHitsModel, HitsOfOtherCataloguesAreNeverTakenForTheOpenOnes)
{
    const QString open = QStringLiteral("/shelf/a.qrb");
    const QString other = QStringLiteral("/shelf/b.qrb");
    SearchHitsModel hits;
    hits.SetOpenCatalogue(open);
    EXPECT_FALSE(hits.FromLibrary());
    hits.AddHit(Record(5, "folder-search.txt"), QStringLiteral("D\\")); // a folder search of the open one
    // The same file as the open catalogue in another spelling; it has to match all the same, as
    // case 1 below expects.
    hits.AddHit(Record(5, "open.txt"), QStringLiteral("D\\"), QStringLiteral("/shelf/./a.qrb"));
    hits.AddHit(Record(5, "other.txt"), QStringLiteral("D\\"), other);
    EXPECT_TRUE(hits.FromLibrary());
    const int catalogue = hits.SectionOf(EntryListModel::ColCatalogue);
    EXPECT_EQ(hits.index(2, catalogue).data().toString(), QStringLiteral("b.qrb"));
    EXPECT_EQ(hits.index(2, catalogue).data(Qt::ToolTipRole).toString(), QDir::toNativeSeparators(other));
    const struct {
        int record;
        bool inOpen;
    } cases[] = {{0, true}, {1, true}, {2, false}};
    for (const auto &c : cases)
        EXPECT_EQ(hits.InOpenCatalogue(c.record), c.inOpen) << c.record;

    // All three hits have ID 5. The update is expected on row 0 alone, while the removal takes
    // rows 0 and 1, both of the open catalogue. Row 2 outlasts both.
    hits.UpdateEntry(*Record(5, "renamed.txt"));
    EXPECT_EQ(Names(hits), (QStringList{QStringLiteral("renamed.txt"), QStringLiteral("open.txt"),
                                        QStringLiteral("other.txt")}));
    hits.RemoveEntries({5});
    EXPECT_EQ(Names(hits), QStringList{QStringLiteral("other.txt")});

    // Another catalogue opened: the folder search's hits keep the one they came from.
    hits.AddHit(Record(6, "folder-search.txt"), QStringLiteral("D\\"));
    // Row 0 is now other.txt and row 1 the new hit, so opening the other catalogue swaps which of
    // them counts as its entry.
    hits.SetOpenCatalogue(other);
    EXPECT_EQ(hits.CatalogueOf(1), open);
    EXPECT_FALSE(hits.InOpenCatalogue(1));
    EXPECT_TRUE(hits.InOpenCatalogue(0));
}

} // namespace
