// The main window's sound commands: the selected rows' audio previews go to the
// sound player; its volume moves in steps.

#include "browser/DialogMain.h"

#include "shell/gui/CommandFailure.h"
#include "sound/SoundPlayer.h"

#include <QItemSelectionModel>

namespace quorbis {

namespace {

const char kTagSoundsPlay[] = "{9B1E6F42-3C7D-4A58-B0E2-71D5C8A4F39E}";
const char kTagSoundsStop[] = "{2E8C4B17-96A3-4F0D-8B5E-C3F1A7D92064}";
const char kTagSoundsVolume[] = "{D4A07E93-5B2C-4E61-9F38-0A6B1C7E5D24}";

} // namespace

void TDialogMain::ConnectSoundActions()
{
    // The player is created before the actions are connected, because their handlers use
    // m_soundPlayer without checking it.
    m_soundPlayer = std::make_unique<TSoundPlayer>();
    AdoptHelper(*m_soundPlayer, QStringLiteral("SoundPlayer"));
    connect(Action(QStringLiteral("actSoundsPlay")), &QAction::triggered, this, [this] { OnSoundsPlay(); });
    connect(Action(QStringLiteral("actSoundsStop")), &QAction::triggered, this,
            [this] { RunCommand(kTagSoundsStop, [&] { m_soundPlayer->StopAll(); }); });
    connect(Action(QStringLiteral("actSoundsVolumeUp")), &QAction::triggered, this, [this] {
        RunCommand(kTagSoundsVolume, [&] { m_soundPlayer->StepVolume(TSoundPlayer::VolumeStep); });
    });
    connect(Action(QStringLiteral("actSoundsVolumeDown")), &QAction::triggered, this, [this] {
        RunCommand(kTagSoundsVolume, [&] { m_soundPlayer->StepVolume(-TSoundPlayer::VolumeStep); });
    });
}

void TDialogMain::OnSoundsPlay()
{
    RunCommand(kTagSoundsPlay, [&] {
        // Stopping first lets the new selection replace what is playing instead of mixing with it.
        // It happens whichever widget has the focus, so with neither list focused the command only
        // stops the sound.
        m_soundPlayer->StopAll();
        if (m_files.hasFocus())
            PlaySelectedRows(m_files, m_filesModel, m_contents.Records());
        else if (m_search.hasFocus())
            PlaySelectedRows(m_search, m_searchModel, m_searchRecords);
    });
}

// Goes through the rows in the order shown, not the order they were selected in. The model and the
// records must belong together, since the model's record indexes are looked up in that list.
void TDialogMain::PlaySelectedRows(const QTreeView &view, const EntryListModel &model,
                                   const TQORBFileList &records)
{
    const QItemSelectionModel *selection = view.selectionModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        // A row counts only when it is selected across its columns, not when a single cell is.
        if (!selection->isRowSelected(row, {}))
            continue;
        const int index = model.RecordIndexAt(row);
        // A row whose index lies outside the list is skipped, and the remaining rows still play.
        if (index >= 0 && index < records.Count())
            m_soundPlayer->Play(records.Items(index));
    }
}

} // namespace quorbis
