// Times selecting a folder of 10 000 subfolders (two files each) in the main window
// until every row's Size cell shows the subfolder's total: once when the totals are
// read for the first time (cold), and again after another folder was shown (warm:
// the catalogue's kept totals, no read per subfolder). The goal: warm under 0.5 s.
// The catalogue is built once and kept in the build folder.

#include "browser/DialogMain.h"
#include "catalogue/QORBDatabase.h"
#include "shell/ShrUtils.h"
#include "WindowParts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace quorbis;

namespace {

constexpr int kFolders = 10000;

std::int32_t AddEntry(TQORBDatabase &db, std::int32_t parent, const QString &name, std::uint32_t attributes,
                      std::int64_t size)
{
    FilePtr entry = TQORBFile::Acquire(db.CreateEntry(parent));
    entry->Name = name;
    entry->Attributes = attributes;
    entry->FileSize = size;
    db.WriteEntry(*entry);
    return entry->ID;
}

QString BuildCatalogue()
{
    const QString fileName = QStringLiteral(QRB_BENCH_DIR "/totals-10000.qrb");
    if (QFile::exists(fileName))
        return fileName;
    std::printf("building %s ...\n", qPrintable(fileName));
    TQORBDatabase::CreateDatabase(fileName);
    TQORBDatabase db;
    db.Open(fileName);
    AddEntry(db, 0, QStringLiteral("Other"), faDirectory, 0);
    const std::int32_t big = AddEntry(db, 0, QStringLiteral("Big"), faDirectory, 0);
    for (int i = 0; i < kFolders; ++i) {
        const std::int32_t folder =
            AddEntry(db, big, QStringLiteral("folder%1").arg(i, 5, 10, QLatin1Char('0')), faDirectory, 0);
        AddEntry(db, folder, QStringLiteral("a.bin"), faArchive, 1000 + i);
        AddEntry(db, folder, QStringLiteral("b.bin"), faArchive, 2000);
    }
    db.Close();
    return fileName;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("QUORBIS_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    const QString fileName = BuildCatalogue();

    TDialogMain window;
    window.show();
    const auto settle = [&window] {
        while (window.Catalogue().Pending() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
    };
    bool opened = false;
    window.OpenDatabase(fileName, [&](TDialogMain::OpenResult result) {
        opened = result == TDialogMain::OpenResult::Opened;
    });
    settle();
    if (!opened) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(fileName));
        return 1;
    }
    // The tree lists Big before Other.
    QStandardItem *root = FolderModel(window).item(0);
    QStandardItem *big = root->child(0);
    QStandardItem *other = root->child(1);
    const int sizeColumn = FilesModel(window).SectionOf(EntryListModel::ColSize);
    // Every row shows its folder's total (a.bin + b.bin), not the stored 0.
    const auto totalsShown = [&] {
        const int rows = FilesModel(window).rowCount();
        if (rows != kFolders)
            return false;
        for (int row = 0; row < rows; ++row)
            if (FilesModel(window).index(row, sizeColumn).data().toString() == FormatKB(0))
                return false;
        return true;
    };
    qint64 rowsMs = 0;   // when the rows were in, before their totals
    qint64 totalsMs = 0; // when the totals were in
    const auto timeSelect = [&](QStandardItem *node) {
        QElapsedTimer clock;
        clock.start();
        FolderView(window).setCurrentIndex(node->index());
        rowsMs = -1;
        totalsMs = -1;
        while (window.Catalogue().Pending() > 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const int rows = FilesModel(window).rowCount();
            if (rowsMs < 0 && rows > 0)
                rowsMs = clock.elapsed();
            if (totalsMs < 0 && rows > 0
                && FilesModel(window).index(rows - 1, sizeColumn).data().toString() != FormatKB(0))
                totalsMs = clock.elapsed();
        }
        QCoreApplication::processEvents();
        return clock.elapsed();
    };

    const qint64 coldMs = timeSelect(big);
    const qint64 coldRowsMs = rowsMs;
    const bool coldShown = totalsShown();
    timeSelect(other);
    const qint64 warmMs = timeSelect(big);
    const bool warmShown = totalsShown();
    std::printf("select a folder of %d subfolders with their totals, first time (totals read): %lld ms, "
                "the rows alone %lld ms%s\n",
                kFolders, static_cast<long long>(coldMs), static_cast<long long>(coldRowsMs),
                coldShown ? "" : " (totals missing)");
    std::printf("the same again (totals kept): rows %lld ms, totals shown %lld ms (goal: under 500 ms); "
                "every request answered %lld ms%s\n",
                static_cast<long long>(rowsMs), static_cast<long long>(totalsMs), static_cast<long long>(warmMs),
                warmShown ? "" : " (totals missing)");
    return coldShown && warmShown ? 0 : 1;
}
