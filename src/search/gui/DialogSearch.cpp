/*
 * Runs a modal wizard that collects search criteria, searches one folder or the whole library on
 * the catalogue's thread, and reports the result. ShowPage moves through the pages and sets the
 * buttons; OnNext on the scanning page starts the search. RunSearch creates the shared Run record
 * and posts the work, hits come back one by one through HitArrived, and SearchEnded leads to
 * Finish, which shows the last page or closes the wizard. Widgets are touched on the window's
 * thread only. The worker holds the Run and a guarded pointer to the wizard, so it can outlive the
 * window.
 */
#include "search/gui/DialogSearch.h"

#include "catalogue/CatalogueOwner.h"
#include "search/CatalogueLibrary.h"
#include "search/LibrarySearch.h"
#include "search/SearchHitList.h"
#include "search/SearchWalker.h"
#include "search/gui/CriteriaSummary.h"
#include "shell/ErrorReport.h"
#include "shell/SettingsStore.h"
#include "shell/ThreadHandOff.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/FormHelpers.h"
#include "shell/gui/LanguagerForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QShowEvent>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>
#include <atomic>

namespace quorbis {

namespace {

// Each tag goes with the Guarded, RunCommand or CheckConsistency call that passes it; kTagLists
// serves both list checks in FillChoices.
const char kTagExecute[] = "{3B8E61D4-7C25-4A9F-B0D3-58E2A1C94F67}";
const char kTagNext[] = "{9D4A27C8-E15B-4F36-A8C2-6B03F9D1E754}";
const char kTagCancel[] = "{C61F0B93-2A7E-4D58-9F14-E8B3D57A20C6}";
const char kTagEnded[] = "{5E2D98A1-B4C7-4063-8D1F-A73C06E5B29F}";
const char kTagHit[] = "{F0A36C15-8D92-4E7B-B5A4-1C67D3E8F902}";
const char kTagLists[] = "{82B7E4D0-6F19-4C3A-9E25-D40A8B1C76F3}";

constexpr DateTime kEmptyDate = SearchFilesPage::kEmptyDate;

// Indexed by the page number, so the order must follow the wizard's pages; ShowPage keeps m_page
// within PageFiles and PageDone.
const char *const kHelpTopics[] = {"Folders/Search.html#Files", "Folders/Search.html#Advanced",
                                   "Folders/Search.html#Scanning", "Folders/Search.html"};

void SetupPage(QGroupBox &page, const char *name, const char *title)
{
    page.setObjectName(QString::fromLatin1(name));
    page.setTitle(QString::fromLatin1(title));
    page.setFlat(true);
    // The title in bold, the page's contents in the dialog's font.
    page.setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; } QGroupBox * { font-weight: normal; }"));
}

// Elapsed time in the locale's time format, hours not limited to a day.
QString ElapsedText(qint64 ms)
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // In Qt's time formats "t" stands for the time zone, which has no meaning for a duration; the
    // blank it leaves behind is trimmed below.
    format.remove(QLatin1Char('t'));
    return QTime(0, 0).addMSecs(static_cast<int>(ms % (24 * 3600 * 1000))).toString(format.trimmed());
}

namespace Key {
// The names under which SaveSettings writes and LoadSettings reads. Changing one makes the value
// stored under the former name go unread, and the field then keeps its default.
const QString Include = QStringLiteral("IncludeMasks");
const QString Subfolders = QStringLiteral("ScanSubfolders");
const QString Exclude = QStringLiteral("ExcludeMasks");
const QString FileDate = QStringLiteral("FileDate");
const QString DateFrom = QStringLiteral("FileDateFrom");
const QString DateUpto = QStringLiteral("FileDateUpto");
const QString FileSize = QStringLiteral("FileSize");
const QString SizeFrom = QStringLiteral("FileSizeFrom");
const QString SizeUpto = QStringLiteral("FileSizeUpto");
const QString Attach = QStringLiteral("AttachType");
const QString Content = QStringLiteral("Content");
const QString MatchCase = QStringLiteral("MatchCase");
const QString WholeWord = QStringLiteral("WholeWord");
const QString Limit = QStringLiteral("SearchLimit");
const QString Accumulate = QStringLiteral("Accumulate");
const QString LookIn = QStringLiteral("LookInLibrary");
} // namespace Key

} // namespace

// One search: the record its worker reads and writes, shared because the worker
// may outlive a wizard that stopped waiting for it.
struct TDialogSearch::Run {
    // Holds an atomic and so cannot be copied: it is built in place here and filled by reference
    // on the catalogue's thread. A library search leaves it unfilled.
    TSearchingParams Params;
    std::shared_ptr<RunControl> Control; // a stop asked before the search began holds
    bool Library = false;
    // The limit as asked, at least 1. Finish and ShowCounts read it for a library search, where
    // Params.SearchLimit was never set from the criteria.
    std::uint32_t Limit = 1;
    // The library's counterpart of Params.Found, atomic because the window reads it while the
    // receiver raises it.
    std::atomic<std::uint32_t> LibraryFound{0};
    std::vector<CatalogueSearchOutcome> Outcomes; // written on the catalogue's thread before the end is told
};

bool TDialogSearch::ShowSearchDialog(CatalogueOwner &catalogue, std::int32_t folderId, const QString &folderPath,
                                     const TSearchExpress *express, SearchHitList &results,
                                     QWidget *parent)
{
    // True means only that OK was pressed on the last page. Hits go into results as they arrive,
    // so after a cancelled search results may already have lost its earlier hits and gained new
    // ones.
    return Guarded(kTagExecute, [&] {
        TDialogSearch dialog(catalogue, folderId, folderPath, express, results, parent);
        return dialog.exec() == QDialog::Accepted;
    });
}

TDialogSearch::TDialogSearch(CatalogueOwner &catalogue, std::int32_t folderId, const QString &folderPath,
                             const TSearchExpress *express, SearchHitList &results, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
      m_catalogue(catalogue), m_folderId(folderId), m_results(results),
      m_job(*this, "msgInterruptScanning", kProgressPeriodMs)
{
    // Copied, so the caller's record need not outlive the constructor.
    if (express)
        m_express = *express;
    setObjectName(QStringLiteral("DialogSearch"));
    setWindowTitle(QStringLiteral("Search database"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setModal(true);
    BuildPages();
    FillChoices();
    TranslateForm(*this);
    // Setting a text leaves the cursor at its end, which would scroll a long hint out of view, so
    // this comes after the translation.
    m_pathEdit.setCursorPosition(0);

    // An express search fills just the include masks and the content; the other fields keep their
    // initial values, and the stored settings are not read.
    if (m_express) {
        m_files.Filter().Include().setText(m_express->Include);
        m_advanced.SetContent(m_express->Content);
    } else {
        LoadSettings();
    }
    m_files.SetFolder(folderPath);

    m_job.SetRefresh([this](const RunProgress &progress) { ShowProgress(progress); });
    // Built from the fields that ShowProgress has filled, so the tip repeats the last progress
    // shown.
    m_job.SetTrayTip([this](const RunProgress &) {
        return Text("msgSearchHint").arg(m_scannedEdit.text(), m_foundEdit.text(), m_elapsedEdit.text());
    });
    // A stopped search that does not end in time is no longer waited for.
    m_job.SetStopWait(kStopWaitMs, [this] {
        // The job is released first, so that a late SearchEnded finds it no longer running and
        // returns. The wizard is closed with done, as reject would go through the job's Cancel
        // again.
        m_job.StopWaiting();
        done(QDialog::Rejected);
    });
    connect(&m_nextButton, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(&m_backButton, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(&m_okButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(&m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(&m_minimizeButton, &QPushButton::clicked, this, [this] { m_job.MinimizeToTray(); });
    connect(&m_resetButton, &QPushButton::clicked, this, [this] { ResetFilters(); });
    // Connected after the fields are loaded, so that loading does not rebuild the summary for each
    // value; ShowPage makes the first one when it opens the files page.
    WatchFieldsForSummary();
    // An express search opens on the scanning page and is started from showEvent.
    ShowPage(m_express ? PageScanning : PageFiles);
}

// The worker owns a share of the Run, so the control stays valid for it after the wizard is gone.
// Before the first search m_run is null and there is nothing to stop.
TDialogSearch::~TDialogSearch()
{
    // Torn down under a search (the program ending, or the wait for a stop ran
    // out): the worker stops at its next entry and its late hits are dropped.
    if (m_run)
        m_run->Control->RequestStop();
}

void TDialogSearch::BuildPages()
{
    SetupPage(m_filesPage, "pnlFiles", "Files");
    SetupWrappedLabel(m_summaryLabel, "lblCriteriaSummary", "");
    SetupButton(m_resetButton, "btnResetFilters", "&Reset");
    // Buttons in a dialog are auto-default, so Enter could press Reset instead of Next; this one
    // opts out.
    m_resetButton.setAutoDefault(false);
    {
        auto summary = std::make_unique<QHBoxLayout>();
        summary->addWidget(&m_summaryLabel, 1);
        summary->addWidget(&m_resetButton, 0, Qt::AlignTop);
        SetupLabel(m_lookInLabel, "lblLookIn", "Look in", &m_lookInFolder);
        m_lookInFolder.setObjectName(QStringLiteral("rbLookInFolder"));
        m_lookInFolder.setText(QStringLiteral("t&he selected folder"));
        // The starting choice; LoadSettings may move it to the library. The two buttons share a
        // parent and so exclude each other.
        m_lookInFolder.setChecked(true);
        m_lookInLibrary.setObjectName(QStringLiteral("rbLookInLibrary"));
        m_lookInLibrary.setText(QStringLiteral("every catalogue of the librar&y"));
        // An empty library has nothing to look in (Database > Library... fills it).
        m_lookInLibrary.setEnabled(!CatalogueLibrary::Items().isEmpty());
        // The library is searched from the top of each catalogue: the folder has no say.
        connect(&m_lookInLibrary, &QRadioButton::toggled, this, [this](bool library) {
            // The label and the field are found by object name inside the files page. If a name no
            // longer matches, that widget just stays enabled.
            for (const char *name : {"lblFolder", "dxedtFolder"})
                if (auto *field = m_files.findChild<QWidget *>(QString::fromLatin1(name)))
                    field->setEnabled(!library);
        });
        auto lookIn = std::make_unique<QHBoxLayout>();
        lookIn->addWidget(&m_lookInLabel);
        lookIn->addWidget(&m_lookInFolder);
        lookIn->addWidget(&m_lookInLibrary);
        lookIn->addStretch(1);
        auto box = std::make_unique<QVBoxLayout>();
        box->addLayout(lookIn.release());
        box->addWidget(&m_files);
        box->addLayout(summary.release());
        m_filesPage.setLayout(box.release());
    }

    SetupPage(m_advancedPage, "pnlAdvanced", "Advanced");
    {
        auto box = std::make_unique<QVBoxLayout>();
        box->addWidget(&m_advanced);
        m_advancedPage.setLayout(box.release());
    }

    SetupPage(m_scanningPage, "pnlScanning", "Scanning");
    SetupReadOnly(m_pathEdit, "dxedtScanningPath");
    m_pathEdit.setText(
        QStringLiteral("Press the \"Next\" button to start the searching process with the selected options"));
    m_pathEdit.setMinimumWidth(440);
    SetupReadOnly(m_elapsedEdit, "dxedtElapsed");
    SetupReadOnly(m_scannedEdit, "dxedtScanned");
    SetupReadOnly(m_foundEdit, "dxedtFound");
    SetupLabel(m_elapsedLabel, "lblElapsed", "Elapsed", &m_elapsedEdit);
    SetupLabel(m_scannedLabel, "lblScanned", "Scanned", &m_scannedEdit);
    SetupLabel(m_foundLabel, "lblFound", "Found", &m_foundEdit);
    SetupButton(m_minimizeButton, "btnMinimize", "Minimize to &tray");
    // Shown by RunSearch, since there is nothing to minimize before a search runs.
    m_minimizeButton.hide();
    {
        auto grid = std::make_unique<QGridLayout>();
        grid->addWidget(&m_pathEdit, 0, 0, 1, 3);
        grid->addWidget(&m_elapsedLabel, 1, 0);
        grid->addWidget(&m_elapsedEdit, 1, 1);
        grid->addWidget(&m_scannedLabel, 2, 0);
        grid->addWidget(&m_scannedEdit, 2, 1);
        grid->addWidget(&m_foundLabel, 3, 0);
        grid->addWidget(&m_foundEdit, 3, 1);
        grid->addWidget(&m_minimizeButton, 4, 2, Qt::AlignRight);
        grid->setColumnStretch(2, 1);
        grid->setRowStretch(5, 1);
        m_scanningPage.setLayout(grid.release());
    }

    SetupPage(m_donePage, "pnlDone", "Search is finished");
    m_doneLabel.setObjectName(QStringLiteral("lblDone"));
    m_doneLabel.setText(QStringLiteral("Search is finished. Press OK button to finish dialog."));
    m_doneLabel.setWordWrap(true);
    SetupWrappedLabel(m_countsLabel, "lblDoneCounts", "");
    {
        auto box = std::make_unique<QVBoxLayout>();
        box->addWidget(&m_doneLabel);
        box->addWidget(&m_countsLabel);
        box->addStretch(1);
        m_donePage.setLayout(box.release());
    }

    // The order of insertion gives each page its index, and ShowPage passes m_page as that index,
    // so this list must follow the page constants.
    for (QGroupBox *page : {&m_filesPage, &m_advancedPage, &m_scanningPage, &m_donePage})
        m_pages.addWidget(page);

    SetupButton(m_backButton, "btnBack", "< &Back");
    SetupButton(m_nextButton, "btnNext", "&Next >");
    SetupButton(m_okButton, "btnOK", "OK");
    SetupButton(m_cancelButton, "btnCancel", "Cancel");
    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->addStretch(1);
    for (QPushButton *button : {&m_backButton, &m_nextButton, &m_okButton, &m_cancelButton})
        buttons->addWidget(button);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->addWidget(&m_pages, 1);
    layout->addLayout(buttons.release());
    setLayout(layout.release());
}

void TDialogSearch::FillChoices()
{
    // The stored values are the lines' numbers: a file with other counts is broken.
    CheckConsistency(m_files.Filter().FillChoices(), kTagLists);
    CheckConsistency(m_advanced.FillChoices(), kTagLists);
}

QString TDialogSearch::HelpTopic() const
{
    return QString::fromLatin1(kHelpTopics[m_page]);
}

SearchCriteria TDialogSearch::Criteria() const
{
    // Each page writes its own fields into a fresh record; whatever neither page sets keeps its
    // default. The choice between folder and library is not part of it.
    SearchCriteria criteria;
    m_files.ReadInto(criteria);
    m_advanced.ReadInto(criteria);
    return criteria;
}

void TDialogSearch::SetCriteria(const SearchCriteria &criteria)
{
    m_files.Show(criteria);
    m_advanced.Show(criteria);
}

void TDialogSearch::LoadSettings()
{
    // Values read in turn; a failure leaves the rest as they are.
    try {
        const SettingsStore store(QStringLiteral("Search"), SettingsStore::Mode::ReadOnly);
        // Starting from what the fields show means that a key absent from the store leaves its
        // field as it is.
        SearchCriteria criteria = Criteria();
        const auto has = [&store](const QString &name) { return store.Contains(name); };
        if (has(Key::Include))
            criteria.Include = store.ReadString(Key::Include);
        if (has(Key::Subfolders))
            criteria.ScanSubfolders = store.ReadBool(Key::Subfolders);
        if (has(Key::Exclude))
            criteria.Exclude = store.ReadString(Key::Exclude);
        // The choice lists are stored as numbers in text form. Text that is no number reads as 0,
        // which for the date means no filter, as it does for the size and for the attachment kind.
        if (has(Key::FileDate))
            criteria.FileDate = store.ReadString(Key::FileDate).toInt();
        if (has(Key::DateFrom))
            criteria.DateFrom = store.ReadDateTime(Key::DateFrom, kEmptyDate);
        if (has(Key::DateUpto))
            criteria.DateUpto = store.ReadDateTime(Key::DateUpto, kEmptyDate);
        if (has(Key::FileSize))
            criteria.FileSize = store.ReadString(Key::FileSize).toInt();
        if (has(Key::SizeFrom))
            criteria.SizeFrom = store.ReadInteger(Key::SizeFrom);
        if (has(Key::SizeUpto))
            criteria.SizeUpto = store.ReadInteger(Key::SizeUpto);
        if (has(Key::Attach))
            criteria.Attach = store.ReadString(Key::Attach).toInt();
        if (has(Key::Content))
            criteria.Content = store.ReadString(Key::Content);
        if (has(Key::MatchCase))
            criteria.MatchCase = store.ReadBool(Key::MatchCase);
        if (has(Key::WholeWord))
            criteria.WholeWord = store.ReadBool(Key::WholeWord);
        if (has(Key::Limit))
            criteria.Limit = store.ReadInteger(Key::Limit);
        if (has(Key::Accumulate))
            criteria.Accumulate = store.ReadBool(Key::Accumulate);
        // The fields are set in one go, after all the criteria are read, so an exception thrown by
        // an earlier read changes none of them.
        SetCriteria(criteria);
        // A stored choice of the library is ignored while the library is empty, because its button
        // is then disabled.
        if (has(Key::LookIn) && store.ReadBool(Key::LookIn) && m_lookInLibrary.isEnabled())
            m_lookInLibrary.setChecked(true);
    } catch (...) {
        // Quietly: the fields keep what they had.
    }
}

void TDialogSearch::SaveSettings() const
{
    try {
        SettingsStore store(QStringLiteral("Search"));
        const SearchCriteria criteria = Criteria();
        store.WriteString(Key::Include, criteria.Include);
        store.WriteBool(Key::Subfolders, criteria.ScanSubfolders);
        store.WriteString(Key::Exclude, criteria.Exclude);
        store.WriteString(Key::FileDate, QString::number(criteria.FileDate));
        store.WriteDateTime(Key::DateFrom, criteria.DateFrom);
        store.WriteDateTime(Key::DateUpto, criteria.DateUpto);
        store.WriteString(Key::FileSize, QString::number(criteria.FileSize));
        // Sizes and the limit are stored as whole numbers, so 12.6 is written as 13 and comes back
        // as 13.
        store.WriteInteger(Key::SizeFrom, static_cast<std::int32_t>(std::lround(criteria.SizeFrom)));
        store.WriteInteger(Key::SizeUpto, static_cast<std::int32_t>(std::lround(criteria.SizeUpto)));
        store.WriteString(Key::Attach, QString::number(criteria.Attach));
        store.WriteString(Key::Content, criteria.Content);
        store.WriteBool(Key::MatchCase, criteria.MatchCase);
        store.WriteBool(Key::WholeWord, criteria.WholeWord);
        store.WriteInteger(Key::Limit, static_cast<std::int32_t>(std::lround(criteria.Limit)));
        store.WriteBool(Key::Accumulate, criteria.Accumulate);
        store.WriteBool(Key::LookIn, m_lookInLibrary.isChecked());
        // Inside the try, so that an exception from writing out the settings does not stop the
        // search about to start.
        store.Sync();
    } catch (...) {
        // Quietly: a setting not written only costs the next wizard its criteria.
    }
}

void TDialogSearch::ShowPage(int page)
{
    // Button states are derived here from the page and m_started alone, so a caller that changes
    // m_started without turning the page must set them itself, as RunSearch does.
    m_page = std::clamp(page, static_cast<int>(PageFiles), static_cast<int>(PageDone));
    m_pages.setCurrentIndex(m_page);
    m_cancelButton.setEnabled(m_page <= PageScanning);
    // Once a search has started there is no way back or forward: m_started is never cleared, so
    // one wizard runs one search.
    m_backButton.setEnabled(m_page == PageAdvanced || (m_page == PageScanning && !m_started));
    m_nextButton.setEnabled(m_page <= PageScanning && !m_started);
    m_okButton.setEnabled(m_page == PageDone);
    // Enter moves on while there is somewhere to go, and ends the wizard at the end.
    m_nextButton.setDefault(m_page != PageDone);
    m_okButton.setDefault(m_page == PageDone);
    if (m_page == PageDone) {
        m_okButton.setFocus();
        // m_limitReached comes from ShowCounts, which therefore has to run before this page is
        // shown.
        if (!m_limitReached)
            QApplication::beep();
    } else if (m_page == PageFiles) {
        // Brings the line up to date when the page opens, including the first time, when no field
        // has changed yet.
        RefreshSummary();
        m_files.Filter().Include().setFocus();
    } else if (m_page == PageAdvanced) {
        m_advanced.FocusContent();
    }
}

void TDialogSearch::OnNext()
{
    RunCommand(kTagNext, [&] {
        switch (m_page) {
        case PageFiles:
            // When the include masks are refused, the wizard stays on the files page.
            if (m_files.CheckInclude())
                ShowPage(PageAdvanced);
            break;
        case PageAdvanced: ShowPage(PageScanning); break;
        case PageScanning:
            if (!m_started)
                RunSearch();
            break;
        default: break;
        }
    });
}

void TDialogSearch::OnBack()
{
    if (!m_started && m_page > PageFiles && m_page <= PageScanning)
        ShowPage(m_page - 1);
}

void TDialogSearch::RunSearch()
{
    // The express criteria are not saved, as they would replace the ones the user set up in the
    // full wizard.
    if (!m_express)
        SaveSettings();
    // Read once, here on the window's thread, and passed on by value: the worker must not read the
    // widgets.
    const SearchCriteria criteria = Criteria();
    // The one place where earlier hits go.
    if (!criteria.Accumulate)
        m_results.ClearHits();
    m_started = true;
    m_nextButton.setEnabled(false);
    m_backButton.setEnabled(false);
    m_minimizeButton.show();
    // The focus was on a button that is now disabled; Cancel is the one that matters during a
    // search.
    m_cancelButton.setFocus();
    m_run = std::make_shared<Run>();
    // The control has to be in the Run before the work is posted, because the worker uses it at
    // once. The job and the worker share it, which is how a stop asked in the window reaches the
    // search.
    m_run->Control = m_job.Begin();
    m_run->Library = !m_express && m_lookInLibrary.isChecked();
    // Rounded, then raised to at least 1: 499.6 gives 500, while 0.4 rounds to 0 and gives 1. A
    // limit of 0 would make Finish take a search without hits for one that reached its limit.
    m_run->Limit = static_cast<std::uint32_t>(std::max(1L, std::lround(criteria.Limit)));
    if (m_run->Library)
        PostLibrarySearch(criteria);
    else
        PostFolderSearch(criteria);
}

void TDialogSearch::PostFolderSearch(const SearchCriteria &criteria)
{
    // Local copies for the worker's lambda, which must not use this: the wizard may be gone while
    // the search still runs. The guarded pointer is only tested back on the window's thread.
    const std::shared_ptr<Run> run = m_run;
    const std::int32_t folderId = m_folderId;
    const QPointer<TDialogSearch> self(this);
    m_catalogue.Post(
        CatalogueOwner::Wait::None, this,
        [run, criteria, folderId, self](TQORBDatabase &database) {
            TSearchingParams &params = run->Params;
            FillSearchingParams(criteria, database, folderId, params);
            // Inside the search, which waits meanwhile: the catalogue is free for the
            // folder path. The hit and its folder go to the wizard's thread.
            params.Receiver = [&database, self](FilePtr hit) {
                // The path is read before the hit is moved away on the next line, as it needs the
                // hit's ID.
                const QString folder = database.GetEntryPath(hit->ID, 1);
                // The shared holder lets the posted call be copied without copying the hit.
                auto record = std::make_shared<FilePtr>(std::move(hit));
                // Posted to the application, which outlives the wizard. The test and the use of
                // self both happen on the wizard's own thread, so it cannot vanish between them.
                // The empty last argument marks a hit from the open catalogue.
                PostCall(qApp, [self, record, folder] {
                    if (self)
                        self->HitArrived(std::move(*record), folder, {});
                });
            };
            // Qualified, because inside the class the plain name would find the member RunSearch.
            quorbis::RunSearch(database, params, *run->Control);
        },
        [this, run](CatalogueOwner::Outcome) { SearchEnded(run->Control->StopRequested()); });
}

void TDialogSearch::PostLibrarySearch(const SearchCriteria &criteria)
{
    const std::shared_ptr<Run> run = m_run;
    // The list is taken now and copied into the lambda, so the search works on the library as it
    // stood when it started.
    const QStringList items = CatalogueLibrary::Items();
    const QPointer<TDialogSearch> self(this);
    m_catalogue.Post(
        CatalogueOwner::Wait::None, this,
        [run, criteria, items, self](TQORBDatabase &database) {
            // The folders are walked here, off the window's thread.
            const QStringList catalogues = CatalogueLibrary::Catalogues(items);
            const auto receiver = [run, self](const QString &catalogue, FilePtr hit, const QString &folder) {
                // Counted by the receiver, because this search is not given Params and so never
                // raises Params.Found. The count rises before the hit is posted and may briefly
                // run ahead of the result list.
                ++run->LibraryFound;
                auto record = std::make_shared<FilePtr>(std::move(hit));
                PostCall(qApp, [self, record, folder, catalogue] {
                    if (self)
                        self->HitArrived(std::move(*record), folder, catalogue);
                });
            };
            // The window's own catalogue is held by this owner: searched through it.
            run->Outcomes = RunLibrarySearch(catalogues, criteria, *run->Control, receiver, {}, {}, &database);
        },
        [this, run](CatalogueOwner::Outcome) { SearchEnded(run->Control->StopRequested()); });
}

std::uint32_t TDialogSearch::FoundSoFar() const
{
    if (!m_run)
        return 0;
    // Both counters are atomic, so this may be called while the worker runs. Each kind of search
    // raises just one of them.
    return m_run->Library ? m_run->LibraryFound.load() : m_run->Params.Found.load();
}

void TDialogSearch::HitArrived(FilePtr hit, const QString &folder, const QString &catalogue)
{
    RunCommand(kTagHit, [&] { m_results.AddHit(std::move(hit), folder, catalogue); });
}

void TDialogSearch::ShowProgress(const RunProgress &progress)
{
    // Once a stop is asked, the waiting message takes the place of the path until the search ends.
    m_pathEdit.setText(progress.Stopping ? Text("msgScanningWaiting") : progress.Path);
    m_pathEdit.setCursorPosition(0); // a long text shows its start
    m_scannedEdit.setText(QString::number(progress.Counter));
    if (m_run)
        m_foundEdit.setText(QString::number(FoundSoFar()));
    m_elapsedEdit.setText(ElapsedText(m_job.ElapsedMs()));
}

void TDialogSearch::SearchEnded(bool stopped)
{
    RunCommand(kTagEnded, [&] {
        if (!m_job.Running())
            return; // the wizard stopped waiting for it
        // Finished once a stop question still up is answered: a Yes then counts as
        // a stop too.
        m_job.Ended([this, stopped] {
            // The result list is told of the end before Finish, which may close the wizard.
            // StopConfirmed is read only here, inside the continuation, because the answer to an
            // open stop question is known by then.
            m_minimizeButton.setEnabled(false);
            m_results.HitsEnded();
            if (!isActiveWindow())
                QApplication::alert(this);
            Finish(stopped || m_job.StopConfirmed());
        });
    });
}

void TDialogSearch::Finish(bool stopped)
{
    // Cancelled: no Done page, no beep. The files limit is said on the Done page, so
    // that a cut list is never taken for the whole answer.
    const std::uint32_t found = FoundSoFar();
    // The worker has ended, so its plain fields can be read here. Without a run the value 1 has no
    // effect, as the next line tests m_run as well.
    const std::uint32_t limit = m_run && !m_run->Library ? m_run->Params.SearchLimit : (m_run ? m_run->Limit : 1);
    // Reaching the limit also raises the stop flag, so stopped alone does not mean a cancel. With
    // a limit of 500, a search stopped at 500 hits shows the last page, and one stopped at 37
    // closes the wizard. A stop the user confirmed closes it at either count.
    const bool limitReached = m_run && found >= limit && !m_job.StopConfirmed();
    if (stopped && !limitReached) {
        done(QDialog::Rejected);
        return;
    }
    ShowCounts(found, limitReached);
    ShowPage(PageDone);
}

void TDialogSearch::ShowCounts(std::uint32_t found, bool limitReached)
{
    QString counts = Text("msgSearchFound").arg(found);
    if (limitReached)
        counts += QStringLiteral("\n") + Text("msgSearchLimitReached").arg(m_run->Library ? m_run->Limit : m_run->Params.SearchLimit);
    if (m_run && m_run->Library) {
        // Which catalogues were looked through, and why any were not.
        const auto searched = std::count_if(m_run->Outcomes.begin(), m_run->Outcomes.end(),
                                            [](const CatalogueSearchOutcome &outcome) { return outcome.Searched; });
        // With four catalogues of which one could not be searched, this gives the counts 3 and 4,
        // and the loop below adds one line with that catalogue's path and problem.
        counts += QStringLiteral("\n") + Text("msgLibrarySearched").arg(searched).arg(m_run->Outcomes.size());
        for (const CatalogueSearchOutcome &outcome : m_run->Outcomes)
            if (!outcome.Searched)
                counts += QStringLiteral("\n") + Text("msgLibrarySkipped")
                                                     .arg(QDir::toNativeSeparators(outcome.Catalogue), outcome.Problem);
    }
    m_countsLabel.setText(counts);
    // Kept for ShowPage, which beeps only when the limit was not reached.
    m_limitReached = limitReached;
}

void TDialogSearch::RefreshSummary()
{
    const SearchCriteria criteria = Criteria();
    m_summaryLabel.setText(CriteriaSummary(criteria));
    // The same test decides whether the line names anything, so Reset is enabled exactly when
    // there is something to reset.
    m_resetButton.setEnabled(HasNarrowingCriteria(criteria));
}

void TDialogSearch::WatchFieldsForSummary()
{
    // Any change on either criteria page, so that the line is never stale.
    const auto refresh = [this] { RefreshSummary(); };
    // Only the fields that exist now and are of the kinds below are watched; a field of another
    // kind, or one created later, needs its own connection. Spin boxes and date fields contain a
    // line edit, so one change may refresh twice, which just sets the same text again.
    for (QWidget *page : {static_cast<QWidget *>(&m_files), static_cast<QWidget *>(&m_advanced)}) {
        for (auto *edit : page->findChildren<QLineEdit *>())
            connect(edit, &QLineEdit::textChanged, this, refresh);
        for (auto *spin : page->findChildren<QSpinBox *>())
            connect(spin, &QSpinBox::valueChanged, this, refresh);
        for (auto *date : page->findChildren<QDateEdit *>())
            connect(date, &QDateEdit::dateChanged, this, refresh);
        for (auto *combo : page->findChildren<QComboBox *>())
            connect(combo, &QComboBox::currentIndexChanged, this, refresh);
        for (auto *check : page->findChildren<QCheckBox *>())
            connect(check, &QCheckBox::toggled, this, refresh);
    }
}

void TDialogSearch::ResetFilters()
{
    // Each field that changes refreshes the summary from half-reset criteria; the call below
    // leaves it showing the final state. The folder or library choice stays, as the criteria do
    // not hold it.
    SetCriteria(WithDefaultFilters(Criteria()));
    RefreshSummary();
}

void TDialogSearch::reject()
{
    RunCommand(kTagCancel, [&] {
        // QDialog sends Escape and the window's close button here too. When Cancel returns true
        // the wizard stays open, and the end of the search closes it through Finish; otherwise it
        // closes at once.
        if (!m_job.Cancel())
            QDialog::reject();
    });
}

void TDialogSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // An express search starts once the wizard is up, as if Next had been pressed.
    if (m_express && !m_started && !event->spontaneous())
        QTimer::singleShot(0, this, [this] {
            // Tested again because a second show before the timer fires would queue a second
            // start. The page is already the scanning one, so OnNext goes straight to RunSearch.
            if (!m_started)
                OnNext();
        });
}

} // namespace quorbis
