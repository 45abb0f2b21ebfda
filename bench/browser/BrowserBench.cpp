// Times opening a catalogue and selecting a folder of 10 000 files (each with a
// property line) in the main window, and counts the ticks of a 20 ms timer and the
// wait box's animation frames during the fill: a window that stays alive keeps
// ticking. The catalogue is built once and kept in the build folder.

#include "browser/DialogMain.h"
#include "catalogue/QORBDatabase.h"
#include "shell/gui/PauseHolder.h"
#include "WindowParts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <set>

using namespace quorbis;

namespace {

constexpr int kFiles = 10000;

QString BuildCatalogue()
{
    const QString fileName = QStringLiteral(QRB_BENCH_DIR "/browser-10000.qrb");
    if (QFile::exists(fileName))
        return fileName;
    std::printf("building %s ...\n", qPrintable(fileName));
    TQORBDatabase::CreateDatabase(fileName);
    TQORBDatabase db;
    db.Open(fileName);
    FilePtr folder = TQORBFile::Acquire(db.CreateEntry(0));
    folder->Name = QStringLiteral("Big");
    folder->Attributes = faDirectory;
    db.WriteEntry(*folder);
    for (int i = 0; i < kFiles; ++i) {
        FilePtr file = TQORBFile::Acquire(db.CreateEntry(folder->ID));
        file->Name = QStringLiteral("file%1.txt").arg(i, 5, 10, QLatin1Char('0'));
        file->Attributes = faArchive;
        file->FileSize = i * 100;
        file->Modified = 45000 + i % 1000;
        file->Properties = QStringLiteral("Index=%1").arg(i);
        db.WriteEntry(*file);
        db.WriteNotes(*file);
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
    // A short delay so that the box shows within the fill and its frames can be counted.
    FindChild<TPauseHolder>(window, "PauseHolder").SetDelay(50);
    int ticks = 0;
    std::set<int> frames;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (const PauseBox *box = FindChild<TPauseHolder>(window, "PauseHolder").Box())
            frames.insert(box->Frame());
    });

    // The window never blocks: each step ends when the catalogue has answered.
    const auto settle = [&window] {
        while (window.Catalogue().Pending() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    QElapsedTimer clock;
    clock.start();
    bool opened = false;
    window.OpenDatabase(fileName, [&](TDialogMain::OpenResult result) {
        opened = result == TDialogMain::OpenResult::Opened;
    });
    settle();
    if (!opened) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(fileName));
        return 1;
    }
    const qint64 openMs = clock.elapsed();

    ticker.start(20);
    clock.restart();
    QStandardItem *big = FolderModel(window).item(0)->child(0);
    FolderView(window).setCurrentIndex(big->index());
    settle();
    const qint64 fillMs = clock.elapsed();
    ticker.stop();

    std::printf("open catalogue (tree probe of %d children): %lld ms\n", kFiles,
                static_cast<long long>(openMs));
    std::printf("select folder of %d entries (Files, Images, notes): %lld ms, %d rows\n", kFiles,
                static_cast<long long>(fillMs), FilesModel(window).rowCount());
    std::printf("during the fill: %d ticks of a 20 ms timer (%.0f%% of the ideal), "
                "%zu different box frames\n",
                ticks, fillMs > 0 ? 100.0 * ticks * 20 / static_cast<double>(fillMs) : 0.0,
                frames.size());
    return 0;
}
