// The scan wizard's audio disc description: the lookup at the CDDB server from the
// Download page, the album list of the Select page and the chosen album written to
// the scanned entries.

#include "scanning/gui/DialogScanner.h"

#include "catalogue/CatalogueOwner.h"
#include "shell/ErrorReport.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/FormHelpers.h"

#include <QApplication>
#include <QMessageBox>

namespace quorbis {

namespace {

const char kTagLookup[] = "{6D1A3E85-F2B9-4C07-A8E6-53B0D97C1F42}";
const char kTagAlbum[] = "{C48B7F20-1E6D-4A93-B5C2-0F9E84D3A761}";

// The read reply an album row (and each of its track rows) stands for.
constexpr int kContentRole = Qt::UserRole + 1;

} // namespace

void TDialogScanner::RunLookup()
{
    // The wizard waits for the server: its pages take no input meanwhile.
    m_busy = true;
    m_pages.setEnabled(false);
    UpdateButtons();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_lookup.Start(m_tracks, m_downloadPage.Connection(), [this](CddbLookup::Outcome outcome) { LookupEnded(outcome); });
}

void TDialogScanner::LookupEnded(CddbLookup::Outcome outcome)
{
    RunCommand(kTagLookup, [&] {
        QApplication::restoreOverrideCursor();
        m_busy = false;
        m_pages.setEnabled(true);
        switch (outcome) {
        case CddbLookup::Outcome::Found:
            FillAlbums();
            ShowPage(Select);
            break;
        case CddbLookup::Outcome::NoResults:
            UpdateButtons();
            QMessageBox::information(this, ProgramTitle(), Text("msgDownloadNoResults"));
            ShowPage(Folder);
            break;
        case CddbLookup::Outcome::Failed:
            // The user may change the connection settings and try again.
            UpdateButtons();
            QMessageBox::warning(this, ProgramTitle(), Text("msgErrDownload"));
            break;
        }
    });
}

void TDialogScanner::FillAlbums()
{
    m_albumTree.clear();
    auto skip = std::make_unique<QTreeWidgetItem>(QStringList{Text("msgSkipAlbumInfo")});
    m_albumTree.addTopLevelItem(skip.release());
    for (const CddbAlbum &album : m_lookup.Albums()) {
        auto row = std::make_unique<QTreeWidgetItem>(QStringList{album.Title});
        row->setData(0, kContentRole, album.Content);
        for (int i = 0; i < m_tracks.Count; ++i) {
            const QString title = CddbValue(album.Content, QStringLiteral("TTITLE") + QString::number(i));
            auto track = std::make_unique<QTreeWidgetItem>(QStringList{QStringLiteral("%1. %2").arg(i + 1).arg(title)});
            track->setData(0, kContentRole, album.Content);
            row->addChild(track.release());
        }
        m_albumTree.addTopLevelItem(row.release());
    }
    m_albumTree.setCurrentItem(m_albumTree.topLevelItem(0));
}

void TDialogScanner::WriteChosenAlbum()
{
    const QTreeWidgetItem *chosen = m_albumTree.currentItem();
    const QString content = chosen ? chosen->data(0, kContentRole).toString() : QString();
    if (content.isEmpty()) {
        ShowPage(Folder);
        return;
    }
    m_busy = true;
    UpdateButtons();
    m_catalogue.Post(
        CatalogueOwner::Wait::Cursor, this,
        [rootId = m_rootId, tracks = m_tracks, content](TQORBDatabase &database) {
            Reported(kTagAlbum, [&] { WriteCddbAlbum(database, rootId, tracks, content); });
        },
        [this](CatalogueOwner::Outcome) {
            m_busy = false;
            ShowPage(Folder);
        });
}

} // namespace quorbis
