// The main window's Find duplicates... command over a real catalogue.

#include "BrowserWindow.h"
#include "browser/EntryListModel.h"
#include "catalogue/QORBDatabase.h"
#include "shell/ShrUtils.h"
#include "shell/gui/FormHelpers.h"
#include "support/TestSupport.h"

#include <QHeaderView>
#include <QMenuBar>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

QString Sum(char digit)
{
    return QStringLiteral("SHA-256=") + QString(64, QLatin1Char(digit));
}

// Two volumes: a.txt has a copy in CD1's sub folder, b.dat one in CD2 under another
// name; c.txt has a.txt's size but not its bytes; the member of pack.zip has
// a.txt's name and size but is no file on the disk; lone.txt in Other has no copy;
// Plain has two files of one name and size but no checksums.
QString MakeCatalogue()
{
    const QString fileName = TestSupport::NewFolder(QStringLiteral("duplicates")) + QStringLiteral("/d.qrb");
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(fileName));
    TQORBDatabase database;
    EXPECT_TRUE(database.Open(fileName));
    const auto add = [&](std::int32_t parent, const char *name, std::uint32_t attributes, std::int64_t size,
                         const QString &properties = {}) {
        FilePtr file = TQORBFile::Acquire(database.CreateEntry(parent));
        file->Name = QString::fromLatin1(name);
        file->Attributes = attributes;
        file->FileSize = size;
        file->Properties = properties;
        database.WriteEntry(*file);
        database.WriteNotes(*file);
        return file->ID;
    };
    const std::int32_t cd1 = add(0, "CD1", faVolume | faDirectory, 0);
    add(cd1, "a.txt", faArchive, 2048, Sum('a'));
    add(add(cd1, "sub", faDirectory, 0), "a-copy.txt", faArchive, 2048, Sum('a'));
    add(cd1, "b.dat", faArchive, 50, Sum('b'));
    const std::int32_t cd2 = add(0, "CD2", faVolume | faDirectory, 0);
    add(cd2, "b2.dat", faArchive, 50, Sum('b'));
    add(cd2, "c.txt", faArchive, 2048, Sum('c'));
    add(add(cd2, "pack.zip", faArchive, 900, Sum('d')), "a.txt", faArchive, 2048);
    add(add(0, "Other", faDirectory, 0), "lone.txt", faArchive, 7, Sum('e'));
    // Scanned without checksums: only names and sizes can match here.
    const std::int32_t plain = add(0, "Plain", faVolume | faDirectory, 0);
    add(add(plain, "p1", faDirectory, 0), "same.txt", faArchive, 10);
    add(add(plain, "p2", faDirectory, 0), "same.txt", faArchive, 10);
    add(plain, "other.txt", faArchive, 10);
    return fileName;
}

class DuplicatesCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShowActive(m_window);
        ASSERT_EQ(OpenAndSettle(m_window, MakeCatalogue()), TDialogMain::OpenResult::Opened);
    }

    void SelectFolder(const QStandardItem *node)
    {
        FolderView(m_window).setFocus();
        FolderView(m_window).setCurrentIndex(node->index());
        ASSERT_TRUE(Settle(m_window));
    }

    const QStandardItem *TopFolder(const QString &caption)
    {
        const QStandardItem *root = FolderModel(m_window).item(0);
        for (int row = 0; row < root->rowCount(); ++row)
            if (root->child(row)->text() == caption)
                return root->child(row);
        return nullptr;
    }

    // "Folder|Name|note line" for each row of the Search list, in display order.
    QStringList SearchRows()
    {
        const EntryListModel &model = SearchModel(m_window);
        const int folder = model.SectionOf(EntryListModel::ColFolder);
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.index(row, folder).data().toString() + QLatin1Char('|')
                        + model.index(row, EntryListModel::ColName).data().toString() + QLatin1Char('|')
                        + model.index(row, 0).data(EntryListModel::PreviewRole).toString();
        return rows;
    }

    // Triggers the command; with a box expected, answers it and returns its text.
    QStringList Run(bool box = false)
    {
        QStringList texts;
        const TestPoll answered = AnswerMessageBoxes(box ? std::vector{QMessageBox::Ok} : std::vector<QMessageBox::StandardButton>{}, &texts);
        m_window.Action(QStringLiteral("actFolderDuplicates"))->trigger();
        EXPECT_TRUE(Settle(m_window));
        EXPECT_TRUE(answered.Wait()) << "no box";
        return texts;
    }

    TDialogMain m_window;
};

TEST_F(DuplicatesCommand, FillsTheSearchListWithTheGroupsBelowTheFolder)
{
    const QString first = Text("msgDuplicateGroupChecksum")
                              .arg(QStringLiteral("1"), QStringLiteral("2"), FormatKB(2048),
                                   QStringLiteral("aaaaaaaa") + QChar(0x2026));
    const QString second = Text("msgDuplicateGroupChecksum")
                               .arg(QStringLiteral("2"), QStringLiteral("2"), FormatKB(50),
                                    QStringLiteral("bbbbbbbb") + QChar(0x2026));
    EXPECT_NE(first, Text("msgDuplicateGroupChecksum")); // the language file has the text

    SelectFolder(FolderModel(m_window).item(0)); // the whole catalogue
    Run();
    EXPECT_EQ(NotesTabs(m_window).currentWidget(), SearchView(m_window).parentWidget());
    EXPECT_EQ(SearchRows(), (QStringList{QStringLiteral("CD1\\|a.txt|") + first,
                                         QStringLiteral("CD1\\sub\\|a-copy.txt|") + first,
                                         QStringLiteral("CD1\\|b.dat|") + second,
                                         QStringLiteral("CD2\\|b2.dat|") + second}));
    // The rows are the entries themselves: their sizes as the Files list shows them.
    EXPECT_EQ(SearchModel(m_window).Records().Items(SearchModel(m_window).RecordIndexAt(0)).FileSize, 2048);
    // In group order, which no column's arrow claims, until a column is chosen.
    QHeaderView &header = *SearchView(m_window).header();
    EXPECT_FALSE(header.isSortIndicatorShown());
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(0) + 5, header.height() / 2));
    EXPECT_TRUE(header.isSortIndicatorShown());
    EXPECT_EQ(SearchRows().size(), 4);

    SelectFolder(TopFolder(QStringLiteral("CD1")));
    Run();
    EXPECT_EQ(SearchRows(), (QStringList{QStringLiteral("CD1\\|a.txt|") + first,
                                         QStringLiteral("CD1\\sub\\|a-copy.txt|") + first}));

    // Where the folder's files have no checksums, names and sizes decide.
    SelectFolder(TopFolder(QStringLiteral("Plain")));
    Run();
    const QString named = Text("msgDuplicateGroupName").arg(QStringLiteral("1"), QStringLiteral("2"), FormatKB(10));
    EXPECT_EQ(SearchRows(), (QStringList{QStringLiteral("Plain\\p1\\|same.txt|") + named,
                                         QStringLiteral("Plain\\p2\\|same.txt|") + named}));

    // Nothing twice: the list is emptied and the user told.
    SelectFolder(TopFolder(QStringLiteral("Other")));
    EXPECT_EQ(Run(true), QStringList{Text("msgDuplicatesNone")});
    EXPECT_TRUE(SearchRows().isEmpty());
}

TEST_F(DuplicatesCommand, IsInTheFolderMenuAndNeedsAFolder)
{
    QStringList folderMenu;
    for (const QAction *item : m_window.menuBar()->findChild<QMenu *>(QStringLiteral("miFolder"))->actions())
        folderMenu << item->objectName();
    EXPECT_TRUE(folderMenu.contains(QStringLiteral("actFolderDuplicates")));
    EXPECT_EQ(m_window.Action(QStringLiteral("actFolderDuplicates"))->text(), QStringLiteral("Find duplicates..."));

    FolderView(m_window).setCurrentIndex(QModelIndex());
    EXPECT_EQ(Run(true), QStringList{Text("msgErrFolderMissed")});
}

} // namespace
