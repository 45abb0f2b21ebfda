// The recent catalogues and the window settings kept in the settings store.

#include "browser/DialogMain.h"

#include "shell/SettingsStore.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QFileInfo>
#include <QHeaderView>
#include <QtEndian>
#include <algorithm>

namespace quorbis {

namespace {

// Eleven 32-bit values of 4 bytes each make 11 * 4 = 44 bytes. A change to the record's fields
// must change this size, the array in EncodePlacement and the indexes in DecodePlacement together.
constexpr int kPlacementSize = 44;
constexpr std::uint32_t kShowNormal = 1;
constexpr std::uint32_t kShowMaximized = 3;

// The window placement record: length, flags, show command, minimised and
// maximised positions, normal rectangle (left, top, right, bottom).
QByteArray EncodePlacement(const QRect &normal, bool maximized)
{
    QByteArray bytes(kPlacementSize, '\0');
    // QRect::right() is left + width - 1, so adding 1 stores the edge just past the rectangle. A
    // window at left 100 and 800 wide has right() 899 and is stored as 900; DecodePlacement takes
    // the 1 off again.
    const std::int32_t values[11] = {kPlacementSize, 0,
                                     static_cast<std::int32_t>(maximized ? kShowMaximized : kShowNormal),
                                     -1, -1, -1, -1,
                                     normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1};
    for (int i = 0; i < 11; ++i)
        qToLittleEndian(values[i], bytes.data() + 4 * i);
    return bytes;
}

// Returns false for a record of any other length, an empty one included, and then leaves both
// outputs untouched. A record of the right length sets both outputs even when its rectangle turns
// out invalid, so the caller must check the result before using them.
bool DecodePlacement(const QByteArray &bytes, QRect &normal, bool &maximized)
{
    if (bytes.size() != kPlacementSize)
        return false;
    const auto at = [&](int i) { return qFromLittleEndian<std::int32_t>(bytes.constData() + 4 * i); };
    normal = QRect(QPoint(at(7), at(8)), QPoint(at(9) - 1, at(10) - 1));
    maximized = static_cast<std::uint32_t>(at(2)) == kShowMaximized;
    // A stored rectangle without width or height fails here: left 100 and right 100 decode to a
    // right edge of 99, left of its own left edge.
    return normal.isValid();
}

// A folder ending in "/" (the dialogs' start folders), from a file name.
QString FolderOf(const QString &fileName)
{
    return QFileInfo(fileName).absolutePath() + QLatin1Char('/');
}

} // namespace

void TDialogMain::LoadRecents()
{
    const SettingsStore store(QStringLiteral("Recents"), SettingsStore::Mode::ReadOnly);
    m_recents.clear();
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("Recent%1").arg(i);
        // Reading ends at the first missing name, so the entries must be numbered from Recent0
        // without gaps, as SaveRecents writes them.
        if (!store.Contains(name))
            break;
        m_recents << store.ReadString(name);
    }
    RebuildRecentMenu();
}

void TDialogMain::SaveRecents() const
{
    SettingsStore store(QStringLiteral("Recents"));
    // The old names go first because the list may have become shorter. With two recents left, a
    // stale Recent2 would otherwise be read back by the next LoadRecents.
    for (int i = 0; i < 4; ++i)
        store.Remove(QStringLiteral("Recent%1").arg(i));
    for (qsizetype i = 0; i < m_recents.size(); ++i)
        store.WriteString(QStringLiteral("Recent%1").arg(i), m_recents.at(i));
}

void TDialogMain::LoadSettings()
{
    const std::pair<const char *, QHeaderView *> layouts[] = {
        {"Lists\\Folders", m_folders.header()}, {"Lists\\Properties", m_properties.header()},
        {"Lists\\Files", m_files.header()}, {"Lists\\Search", m_search.header()}};
    for (const auto &[key, header] : layouts) {
        const SettingsStore store(QString::fromLatin1(key), SettingsStore::Mode::ReadOnly);
        // A header with no stored layout keeps the state it has.
        if (store.Contains(QStringLiteral("Layout")))
            header->restoreState(store.ReadBinary(QStringLiteral("Layout")));
    }
    const SettingsStore store(QStringLiteral("Settings"), SettingsStore::Mode::ReadOnly);
    QRect normal;
    bool maximized = false;
    if (DecodePlacement(store.ReadBinary(QStringLiteral("MainWindow")), normal, maximized)) {
        // The normal rectangle is set before the maximised state, so that leaving that state
        // brings the window back to it.
        setGeometry(normal);
        if (maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        PlaceFirstTime();
    }
    const int folders = store.ReadInteger(QStringLiteral("FoldersPanel"), 221);
    const int notes = store.ReadInteger(QStringLiteral("NotesPanel"), 169);
    const QList<int> widths = m_treeSplitter.sizes();
    // The stored width goes to the first pane and the rest of the present total to the second:
    // panes of 300 and 700 with 221 stored become 221 and 779. The minimum of 1 keeps the second
    // pane from collapsing when the stored width exceeds the total.
    m_treeSplitter.setSizes({folders, qMax(1, widths.value(0) + widths.value(1) - folders)});
    const QList<int> heights = m_notesSplitter.sizes();
    // Here the stored size belongs to the second pane, so the first one takes the remainder.
    m_notesSplitter.setSizes({qMax(1, heights.value(0) + heights.value(1) - notes), notes});
    Action(QStringLiteral("actViewSearchAdvanced"))->setChecked(store.ReadBool(QStringLiteral("AdvancedSearch"), true));
    Action(QStringLiteral("actViewFilesAdvanced"))->setChecked(store.ReadBool(QStringLiteral("AdvancedFiles"), false));
    // The previews are set from the actions directly, since setChecked emits toggled only when the
    // state really changes.
    m_search.SetPreviewEnabled(Action(QStringLiteral("actViewSearchAdvanced"))->isChecked());
    m_files.SetPreviewEnabled(Action(QStringLiteral("actViewFilesAdvanced"))->isChecked());
    m_saveFolder = store.ReadString(QStringLiteral("DatabaseSave"));
    m_openFolder = store.ReadString(QStringLiteral("DatabaseLoad"));
}

void TDialogMain::PlaceFirstTime()
{
    // Today's screens are large: two thirds of the available area, centred.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // An available area of 1920 by 1080 gives a window of 1280 by 720, unless the window's minimum
    // size is larger.
    const QSize size(std::max(minimumWidth(), area.width() * 2 / 3),
                     std::max(minimumHeight(), area.height() * 2 / 3));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, area));
}

void TDialogMain::SaveSettings() const
{
    SettingsStore store(QStringLiteral("Settings"));
    // normalGeometry() still gives the unmaximised rectangle while the window is maximised;
    // geometry() would store the full-screen size as the normal one.
    store.WriteBinary(QStringLiteral("MainWindow"), EncodePlacement(normalGeometry(), isMaximized()));
    store.WriteInteger(QStringLiteral("FoldersPanel"), m_treeSplitter.sizes().value(0));
    store.WriteInteger(QStringLiteral("NotesPanel"), m_notesSplitter.sizes().value(1));
    store.WriteBool(QStringLiteral("AdvancedSearch"), m_search.PreviewEnabled());
    store.WriteBool(QStringLiteral("AdvancedFiles"), m_files.PreviewEnabled());
    // With no file name the stored folder is left alone, so the one from an earlier run survives.
    if (!m_lastSaveFile.isEmpty())
        store.WriteString(QStringLiteral("DatabaseSave"), FolderOf(m_lastSaveFile));
    if (!m_lastOpenFile.isEmpty())
        store.WriteString(QStringLiteral("DatabaseLoad"), FolderOf(m_lastOpenFile));
    // These keys must match the ones in LoadSettings, or a layout is saved where it is never
    // looked for.
    const std::pair<const char *, const QHeaderView *> layouts[] = {
        {"Lists\\Folders", m_folders.header()}, {"Lists\\Properties", m_properties.header()},
        {"Lists\\Files", m_files.header()}, {"Lists\\Search", m_search.header()}};
    for (const auto &[key, header] : layouts)
        SettingsStore(QString::fromLatin1(key)).WriteBinary(QStringLiteral("Layout"), header->saveState());
}

} // namespace quorbis
