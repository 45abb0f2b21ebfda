// The scan wizard's run: the walk on the catalogue's thread, the display refreshed
// every 750 ms, the stop question, the tray and the end of the walk.

#include "scanning/gui/DialogScanner.h"

#include "catalogue/CatalogueOwner.h"
#include "scanning/cddb/DiscToc.h"
#include "scanning/engine/MaskList.h"
#include "shell/ErrorReport.h"
#include "shell/ShrUtils.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/FormHelpers.h"

#include <QApplication>
#include <QMessageBox>
#include <cmath>

namespace quorbis {

namespace {

const char kTagStart[] = "{5E2B8D07-C93F-4A16-B8D4-0F7A63E91C25}";
const char kTagStop[] = "{A3D61F98-24B7-4C0E-9F53-E8B20C7D46A1}";
const char kTagEnded[] = "{0C7F4A2E-B516-4D89-A3E0-96D1F85B27C4}";
const char kTagToc[] = "{1A6E9D34-B70C-4F25-93D8-C52F0E7B86A1}";

} // namespace

ScanSettings TDialogScanner::CollectScanSettings() const
{
    ScanSettings settings;
    settings.FolderPath = m_filesPage.FolderPath().text();
    settings.Caption = m_folderPage.Caption();
    settings.Comment = m_folderPage.Comment();
    settings.IncludeField = m_filesPage.Filter().Include().text();
    settings.ExcludeField = m_filesPage.Filter().Exclude().text();
    settings.SizeMode = m_filesPage.Filter().SizeKind();
    settings.SizeFrom = m_filesPage.Filter().SizeFrom().value();
    settings.SizeUpto = m_filesPage.Filter().SizeUpto().value();
    settings.DateMode = m_filesPage.Filter().DateKind();
    settings.DateFrom = DateOf(m_filesPage.Filter().DateFrom());
    settings.DateUpto = DateOf(m_filesPage.Filter().DateUpto());
    settings.ScanSubfolders = m_filesPage.Filter().Subfolders().isChecked();
    m_processPage.ApplyTo(settings);
    settings.QuickMode = m_progressPage.QuickModeOn();
    return settings;
}

void TDialogScanner::StartScan()
{
    RunCommand(kTagStart, [&] {
        if (!m_catalogue.IsOpen())
            return;
        m_scanning = true;
        UpdateButtons();
        m_progressPage.SetRunning(true);
        SaveSettings(); // the include field as typed
        const ScanSettings settings = CollectScanSettings();
        m_filesPage.Filter().Include().setText(NormaliseIncludeMasks(settings.IncludeField));
        m_control = m_job.Begin(m_progressPage.QuickModeOn());
        auto outcome = std::make_shared<ScanOutcome>();
        m_catalogue.Post(
            CatalogueOwner::Wait::None, this,
            [control = m_control, outcome, parentId = m_parentId, chain = m_chain,
             settings](TQORBDatabase &database) {
                *outcome = ScanVolume(database, parentId, chain, settings, *control);
            },
            [this, outcome](CatalogueOwner::Outcome) { ScanEnded(*outcome); });
        m_cancelButton.setFocus();
    });
}

void TDialogScanner::ScanEnded(const ScanOutcome &outcome)
{
    // Once a stop question still up has been answered.
    m_job.Ended([this, outcome] { ScanFinished(outcome); });
}

void TDialogScanner::ScanFinished(const ScanOutcome &outcome)
{
    RunCommand(kTagEnded, [&] {
        const bool stopped = m_control->StopRequested() || !outcome.Completed;
        m_control.reset();
        m_scanning = false;
        m_progressPage.SetRunning(false);
        if (outcome.RootID >= 0)
            m_rootId = outcome.RootID;
        m_tracks = outcome.Tracks;
        SortTracks(m_tracks);
        if (!isActiveWindow())
            QApplication::alert(this, 0);
        if (outcome.RootID < 0) {
            ShowPage(Error);
        } else if (stopped) {
            m_errorLabel.setText(Text("msgScanningInterrupted"));
            ShowPage(Error);
        } else if (m_tracks.Count == 0 && m_processPage.ReadsAudioDiscs()) {
            ReadTracksFromDrive();
        } else {
            ShowPage(m_tracks.Count > 0 ? Download : Folder);
        }
    });
}

void TDialogScanner::ReadTracksFromDrive()
{
    const QString device = OpticalDeviceOf(m_filesPage.FolderPath().text());
    if (device.isEmpty()) {
        ShowPage(Folder);
        return;
    }
    // An audio CD has no track files here: the drive's table of contents gives them.
    m_busy = true;
    UpdateButtons();
    m_catalogue.Request<ScanTracks>(
        CatalogueOwner::Wait::Cursor, this,
        [device, rootId = m_rootId](TQORBDatabase &database) {
            const std::vector<TocEntry> toc = ReadDiscToc(device);
            ScanTracks tracks = AudioTracksOfToc(toc);
            Reported(kTagToc, [&] {
                WriteTrackEntries(database, rootId, tracks, toc);
                database.Commit();
            });
            return tracks;
        },
        [this](CatalogueOwner::Answer<ScanTracks> tracks) {
            m_busy = false;
            m_tracks = tracks.result; // none when the catalogue went or the step failed
            ShowPage(m_tracks.Count > 0 ? Download : Folder);
        });
}

void TDialogScanner::AskStopScan()
{
    // Yes stops the walk at its next name; a read or listing that blocks is given up
    // after the stop wait, and the walk ends as after any stop.
    RunCommand(kTagStop, [&] { m_job.AskToStop(); });
}

} // namespace quorbis
