// The main window's Find duplicates... command: the files below the focused folder
// that occur more than once fill the Search list, group after group, each file's
// note naming its group.

#include "browser/DialogMain.h"

#include "search/DuplicateFinder.h"
#include "shell/Languager.h"
#include "shell/gui/CommandFailure.h"

#include <QHeaderView>
#include <QMessageBox>

namespace quorbis {

struct DuplicateHit {
    FilePtr record;
    QString folder; // catalogue path of the parent, ending in "\"
};

namespace {

const char kTagDuplicates[] = "{4C7E1B93-08A5-4F2D-B6E1-9D3A52C8F047}";

// Enough of a checksum to tell groups apart in the note.
constexpr int kShownChecksum = 8;

// The language texts of the notes, taken on the UI thread.
struct GroupNoteTexts {
    QString checksum; // %1 number, %2 files, %3 size, %4 the checksum's start
    QString name;     // %1 number, %2 files, %3 size

    QString Note(int number, const DuplicateGroup &group, DuplicateKey key) const
    {
        const QString count = QString::number(group.Files.size());
        if (key == DuplicateKey::Checksum)
            return checksum.arg(QString::number(number), count, FormatKB(group.Size),
                                group.Key.left(kShownChecksum) + QChar(0x2026));
        return name.arg(QString::number(number), count, FormatKB(group.Size));
    }
};

// On the catalogue's thread: the groups below folderId as Search list records.
std::vector<DuplicateHit> FindDuplicateHits(TQORBDatabase &database, std::int32_t folderId,
                                            const GroupNoteTexts &texts)
{
    DuplicateOptions options;
    options.FolderID = folderId;
    DuplicateFinder finder({&database}, options);
    const std::vector<DuplicateGroup> groups = finder.FindDuplicates();
    std::vector<DuplicateHit> hits;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const QString note = texts.Note(static_cast<int>(i) + 1, groups[i], finder.UsedKey());
        for (const DuplicateFile &file : groups[i].Files) {
            FilePtr record = TQORBFile::Acquire(file.ID);
            if (!database.ReadEntry(*record))
                continue;
            record->SearchNote = note;
            hits.push_back({std::move(record), file.Folder});
        }
    }
    return hits;
}

} // namespace

void TDialogMain::OnFolderDuplicates()
{
    RunCommand(kTagDuplicates, [&] {
        const QStandardItem *node = RequireFolder();
        if (!node)
            return;
        const std::int32_t folderId = node->data(FolderTreeModel::IdRole).toInt();
        const TLanguager &language = TLanguager::Instance();
        const GroupNoteTexts texts{language.GetText(QStringLiteral("msgDuplicateGroupChecksum")),
                                   language.GetText(QStringLiteral("msgDuplicateGroupName"))};
        using Hits = std::shared_ptr<std::vector<DuplicateHit>>;
        m_catalogue.Request<Hits>(
            CatalogueOwner::Wait::Box, this,
            [folderId, texts](TQORBDatabase &database) {
                return std::make_shared<std::vector<DuplicateHit>>(FindDuplicateHits(database, folderId, texts));
            },
            CatalogueOwner::IfDone([this](const Hits &hits) {
                RunCommand(kTagDuplicates, [&] { ShowDuplicateHits(*hits); });
            }));
    });
}

void TDialogMain::ShowDuplicateHits(std::vector<DuplicateHit> &hits)
{
    m_notesTabs.setCurrentWidget(m_search.parentWidget()); // the Search tab's page
    // Group after group as found: the list keeps this order until a header is clicked.
    m_searchModel.ClearHits();
    for (DuplicateHit &hit : hits)
        m_searchModel.AddHit(std::move(hit.record), hit.folder);
    if (m_searchModel.rowCount() == 0) {
        QMessageBox::information(this, QStringLiteral("Talvern Quorbis"),
                                 TLanguager::Instance().GetText(QStringLiteral("msgDuplicatesNone")));
        return;
    }
    // Not sorted by any column until one is chosen (or the next search sorts them).
    m_search.header()->setSortIndicatorShown(false);
    m_search.selectionModel()->setCurrentIndex(m_searchModel.index(0, EntryListModel::ColName),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_search.scrollToTop();
}

} // namespace quorbis
