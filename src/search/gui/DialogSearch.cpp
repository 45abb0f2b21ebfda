#include "search/gui/DialogSearch.h"

#include "catalogue/CatalogueOwner.h"
#include "search/SearchHitList.h"
#include "search/SearchWalker.h"
#include "shell/ErrorReport.h"
#include "shell/Languager.h"
#include "shell/SettingsStore.h"
#include "shell/ThreadHandOff.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/LanguagerForms.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QShowEvent>
#include <QTime>
#include <QVBoxLayout>
#include <atomic>

namespace quorbis {

namespace {

const char kTagExecute[] = "{3B8E61D4-7C25-4A9F-B0D3-58E2A1C94F67}";
const char kTagNext[] = "{9D4A27C8-E15B-4F36-A8C2-6B03F9D1E754}";
const char kTagCancel[] = "{C61F0B93-2A7E-4D58-9F14-E8B3D57A20C6}";
const char kTagEnded[] = "{5E2D98A1-B4C7-4063-8D1F-A73C06E5B29F}";
const char kTagHit[] = "{F0A36C15-8D92-4E7B-B5A4-1C67D3E8F902}";
const char kTagLists[] = "{82B7E4D0-6F19-4C3A-9E25-D40A8B1C76F3}";

constexpr DateTime kEmptyDate = -700000; // how the settings keep an empty date box
const QDate kNoDate(1753, 1, 1);          // the date boxes' "empty" value
constexpr int kMaxSizeKB = 4000000;

const char *const kHelpTopics[] = {"Folders/Search.html#Files", "Folders/Search.html#Advanced",
                                   "Folders/Search.html#Scanning", "Folders/Search.html"};

QString Text(const char *key)
{
    return TLanguager::Instance().GetText(QString::fromLatin1(key));
}

void SetupLabel(QLabel &label, const char *name, const char *caption, QWidget *buddy)
{
    label.setObjectName(QString::fromLatin1(name));
    label.setText(QString::fromLatin1(caption));
    label.setBuddy(buddy);
}

void SetupPage(QGroupBox &page, const char *name, const char *title)
{
    page.setObjectName(QString::fromLatin1(name));
    page.setTitle(QString::fromLatin1(title));
    page.setFlat(true);
    // The title in bold, the page's contents in the dialog's font.
    page.setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; } QGroupBox * { font-weight: normal; }"));
}

void SetupReadOnly(QLineEdit &edit, const char *name)
{
    edit.setObjectName(QString::fromLatin1(name));
    edit.setReadOnly(true);
    edit.setFocusPolicy(Qt::ClickFocus);
}

void SetupDate(QDateEdit &edit, const char *name)
{
    edit.setObjectName(QString::fromLatin1(name));
    edit.setCalendarPopup(true);
    edit.setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    edit.setMinimumDate(kNoDate);
    edit.setSpecialValueText(QStringLiteral(" ")); // the minimum shows as an empty box
    edit.setDate(kNoDate);
}

// A date box as a date-time: midnight of its day, negative when empty.
DateTime DateOf(const QDateEdit &edit)
{
    if (edit.date() <= kNoDate)
        return kEmptyDate;
    return QDateTimeToDateTime(QDateTime(edit.date(), QTime(0, 0)));
}

void SetDate(QDateEdit &edit, DateTime value)
{
    const QDateTime moment = value > 0 ? DateTimeToQDateTime(value) : QDateTime();
    edit.setDate(moment.isValid() && moment.date() > kNoDate ? moment.date() : kNoDate);
}

void SetupButton(QPushButton &button, const char *name, const char *caption)
{
    button.setObjectName(QString::fromLatin1(name));
    button.setText(QString::fromLatin1(caption));
    button.setAutoDefault(false);
}

// The list's items "0", "1", ... described by the language list key; the list
// must have exactly count lines.
void FillChoice(QComboBox &list, const char *key, int count)
{
    const QStringList lines = TLanguager::Instance().GetLines(QString::fromLatin1(key));
    if (!CheckConsistency(lines.size() == count, kTagLists))
        return;
    list.clear();
    for (int value = 0; value < count; ++value)
        list.addItem(lines.at(value), QString::number(value));
}

int ChoiceValue(const QComboBox &list)
{
    bool ok = false;
    const int value = list.currentData().toString().toInt(&ok);
    return ok ? value : 0;
}

void SetChoice(QComboBox &list, const QString &value)
{
    const int index = list.findData(value);
    if (index >= 0)
        list.setCurrentIndex(index);
}

// Elapsed time in the locale's time format, hours not limited to a day.
QString ElapsedText(qint64 ms)
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QTime(0, 0).addMSecs(static_cast<int>(ms % (24 * 3600 * 1000))).toString(format.trimmed());
}

namespace Key {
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
} // namespace Key

} // namespace

// One search: the record its worker reads and writes, shared because the worker
// may outlive a wizard that stopped waiting for it.
struct TDialogSearch::Run {
    TSearchingParams Params;
    std::shared_ptr<RunControl> Control; // a stop asked before the search began holds
};

bool TDialogSearch::ShowSearchDialog(CatalogueOwner &catalogue, std::int32_t folderId, const QString &folderPath,
                                     const TSearchExpress *express, SearchHitList &results,
                                     QWidget *parent)
{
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
    if (express)
        m_express = *express;
    setObjectName(QStringLiteral("DialogSearch"));
    setWindowTitle(QStringLiteral("Search database"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setModal(true);
    BuildPages();
    FillChoices();
    TranslateForm(*this);
    m_pathEdit.setCursorPosition(0);

    if (m_express) {
        m_includeEdit.setText(m_express->Include);
        m_contentEdit.setText(m_express->Content);
    } else {
        LoadSettings();
    }
    UpdateFilterBoxes();
    m_folderEdit.setText(folderPath);

    m_job.SetRefresh([this](const RunProgress &progress) { ShowProgress(progress); });
    m_job.SetTrayTip([this](const RunProgress &) {
        return Text("msgSearchHint").arg(m_scannedEdit.text(), m_foundEdit.text(), m_elapsedEdit.text());
    });
    // A stopped search that does not end in time is no longer waited for.
    m_job.SetStopWait(kStopWaitMs, [this] {
        m_job.StopWaiting();
        done(QDialog::Rejected);
    });
    connect(&m_nextButton, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(&m_backButton, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(&m_okButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(&m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(&m_minimizeButton, &QPushButton::clicked, this, [this] { m_job.MinimizeToTray(); });
    connect(&m_dateList, &QComboBox::currentIndexChanged, this, [this] { UpdateFilterBoxes(); });
    connect(&m_sizeList, &QComboBox::currentIndexChanged, this, [this] { UpdateFilterBoxes(); });
    ShowPage(m_express ? PageScanning : PageFiles);
}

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
    SetupReadOnly(m_folderEdit, "dxedtFolder");
    m_folderEdit.setMinimumWidth(300);
    m_includeEdit.setObjectName(QStringLiteral("dxedtInclude"));
    m_includeEdit.setText(QStringLiteral("*.*"));
    m_subfoldersCheck.setObjectName(QStringLiteral("dxchckSubfolders"));
    m_subfoldersCheck.setText(QStringLiteral("S&can subfolders"));
    m_subfoldersCheck.setChecked(true);
    m_excludeEdit.setObjectName(QStringLiteral("dxedtExclude"));
    m_dateList.setObjectName(QStringLiteral("dxedtDate"));
    SetupDate(m_dateFromEdit, "dxedtDateFrom");
    SetupDate(m_dateUptoEdit, "dxedtDateUpto");
    m_sizeList.setObjectName(QStringLiteral("dxedtSize"));
    for (QSpinBox *box : {&m_sizeFromEdit, &m_sizeUptoEdit})
        box->setRange(0, kMaxSizeKB);
    m_sizeFromEdit.setObjectName(QStringLiteral("dxedtSizeFrom"));
    m_sizeUptoEdit.setObjectName(QStringLiteral("dxedtSizeUpto"));
    SetupLabel(m_folderLabel, "lblFolder", "&Folder", &m_folderEdit);
    SetupLabel(m_includeLabel, "lblInclude", "&Include", &m_includeEdit);
    SetupLabel(m_excludeLabel, "lblExclude", "&Exclude", &m_excludeEdit);
    SetupLabel(m_dateLabel, "lblDate", "File &date", &m_dateList);
    SetupLabel(m_dateFromLabel, "lblDateFrom", "&From", &m_dateFromEdit);
    SetupLabel(m_dateUptoLabel, "lblDateUpto", "&to", &m_dateUptoEdit);
    SetupLabel(m_sizeLabel, "lblSize", "File &size", &m_sizeList);
    SetupLabel(m_sizeFromLabel, "lblSizeFrom", "F&rom", &m_sizeFromEdit);
    SetupLabel(m_sizeUptoLabel, "lblSizeUpto", "t&o", &m_sizeUptoEdit);
    {
        auto grid = std::make_unique<QGridLayout>();
        const auto range = [](QWidget &from, QLabel &toLabel, QWidget &to) {
            auto row = std::make_unique<QHBoxLayout>();
            row->addWidget(&from, 1);
            row->addWidget(&toLabel);
            row->addWidget(&to, 1);
            return row.release();
        };
        grid->addWidget(&m_folderLabel, 0, 0);
        grid->addWidget(&m_folderEdit, 0, 1);
        grid->addWidget(&m_includeLabel, 1, 0);
        grid->addWidget(&m_includeEdit, 1, 1);
        grid->addWidget(&m_subfoldersCheck, 2, 1);
        grid->addWidget(&m_excludeLabel, 3, 0);
        grid->addWidget(&m_excludeEdit, 3, 1);
        grid->addWidget(&m_dateLabel, 4, 0);
        grid->addWidget(&m_dateList, 4, 1);
        grid->addWidget(&m_dateFromLabel, 5, 0);
        grid->addLayout(range(m_dateFromEdit, m_dateUptoLabel, m_dateUptoEdit), 5, 1);
        grid->addWidget(&m_sizeLabel, 6, 0);
        grid->addWidget(&m_sizeList, 6, 1);
        grid->addWidget(&m_sizeFromLabel, 7, 0);
        grid->addLayout(range(m_sizeFromEdit, m_sizeUptoLabel, m_sizeUptoEdit), 7, 1);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(8, 1);
        m_filesPage.setLayout(grid.release());
    }

    SetupPage(m_advancedPage, "pnlAdvanced", "Advanced");
    m_attachList.setObjectName(QStringLiteral("dxedtAttach"));
    m_contentEdit.setObjectName(QStringLiteral("dxedtContent"));
    m_matchCaseCheck.setObjectName(QStringLiteral("dxchckMatchCase"));
    m_matchCaseCheck.setText(QStringLiteral("Match case"));
    m_wholeWordCheck.setObjectName(QStringLiteral("dxchckWholeWord"));
    m_wholeWordCheck.setText(QStringLiteral("Whole word"));
    m_limitEdit.setObjectName(QStringLiteral("dxedtSearchLimit"));
    m_limitEdit.setRange(10, 10000);
    m_limitEdit.setValue(500);
    m_accumulateCheck.setObjectName(QStringLiteral("dxchckAccumulate"));
    m_accumulateCheck.setText(QStringLiteral("A&ccumulate search results"));
    SetupLabel(m_attachLabel, "lblAttach", "&Attach", &m_attachList);
    SetupLabel(m_contentLabel, "lblContent", "Con&tent", &m_contentEdit);
    SetupLabel(m_limitLabel, "lblSearchLimit", "Files &limit", &m_limitEdit);
    {
        auto grid = std::make_unique<QGridLayout>();
        auto checks = std::make_unique<QHBoxLayout>();
        checks->addWidget(&m_matchCaseCheck);
        checks->addWidget(&m_wholeWordCheck);
        checks->addStretch(1);
        grid->addWidget(&m_attachLabel, 0, 0);
        grid->addWidget(&m_attachList, 0, 1);
        grid->addWidget(&m_contentLabel, 1, 0);
        grid->addWidget(&m_contentEdit, 1, 1);
        grid->addLayout(checks.release(), 2, 1);
        grid->addWidget(&m_limitLabel, 3, 0);
        grid->addWidget(&m_limitEdit, 3, 1, Qt::AlignLeft);
        grid->addWidget(&m_accumulateCheck, 4, 1);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(5, 1);
        m_advancedPage.setLayout(grid.release());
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
    {
        auto box = std::make_unique<QVBoxLayout>();
        box->addWidget(&m_doneLabel);
        box->addStretch(1);
        m_donePage.setLayout(box.release());
    }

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
    FillChoice(m_dateList, "lstFileDate", 4);
    FillChoice(m_sizeList, "lstFileSize", 2);
    FillChoice(m_attachList, "lstFileAttach", 5);
}

void TDialogSearch::UpdateFilterBoxes()
{
    const bool byDate = ChoiceValue(m_dateList) > 0;
    const bool bySize = ChoiceValue(m_sizeList) > 0;
    for (QWidget *box : {static_cast<QWidget *>(&m_dateFromEdit), static_cast<QWidget *>(&m_dateUptoEdit)})
        box->setEnabled(byDate);
    for (QWidget *box : {static_cast<QWidget *>(&m_sizeFromEdit), static_cast<QWidget *>(&m_sizeUptoEdit)})
        box->setEnabled(bySize);
}

QString TDialogSearch::HelpTopic() const
{
    return QString::fromLatin1(kHelpTopics[m_page]);
}

SearchCriteria TDialogSearch::Criteria() const
{
    SearchCriteria criteria;
    criteria.Include = m_includeEdit.text();
    criteria.Exclude = m_excludeEdit.text();
    criteria.ScanSubfolders = m_subfoldersCheck.isChecked();
    criteria.FileDate = ChoiceValue(m_dateList);
    criteria.DateFrom = DateOf(m_dateFromEdit);
    criteria.DateUpto = DateOf(m_dateUptoEdit);
    criteria.FileSize = ChoiceValue(m_sizeList);
    criteria.SizeFrom = m_sizeFromEdit.value();
    criteria.SizeUpto = m_sizeUptoEdit.value();
    criteria.Attach = ChoiceValue(m_attachList);
    criteria.Content = m_contentEdit.text();
    criteria.MatchCase = m_matchCaseCheck.isChecked();
    criteria.WholeWord = m_wholeWordCheck.isChecked();
    criteria.Limit = m_limitEdit.value();
    criteria.Accumulate = m_accumulateCheck.isChecked();
    return criteria;
}

void TDialogSearch::SetCriteria(const SearchCriteria &criteria)
{
    m_includeEdit.setText(criteria.Include);
    m_excludeEdit.setText(criteria.Exclude);
    m_subfoldersCheck.setChecked(criteria.ScanSubfolders);
    SetChoice(m_dateList, QString::number(criteria.FileDate));
    SetDate(m_dateFromEdit, criteria.DateFrom);
    SetDate(m_dateUptoEdit, criteria.DateUpto);
    SetChoice(m_sizeList, QString::number(criteria.FileSize));
    m_sizeFromEdit.setValue(static_cast<int>(std::lround(criteria.SizeFrom)));
    m_sizeUptoEdit.setValue(static_cast<int>(std::lround(criteria.SizeUpto)));
    SetChoice(m_attachList, QString::number(criteria.Attach));
    m_contentEdit.setText(criteria.Content);
    m_matchCaseCheck.setChecked(criteria.MatchCase);
    m_wholeWordCheck.setChecked(criteria.WholeWord);
    m_limitEdit.setValue(static_cast<int>(std::lround(criteria.Limit)));
    m_accumulateCheck.setChecked(criteria.Accumulate);
}

void TDialogSearch::LoadSettings()
{
    // Values read in turn; a failure leaves the rest as they are.
    try {
        const SettingsStore store(QStringLiteral("Search"), SettingsStore::Mode::ReadOnly);
        SearchCriteria criteria = Criteria();
        const auto has = [&store](const QString &name) { return store.Contains(name); };
        if (has(Key::Include))
            criteria.Include = store.ReadString(Key::Include);
        if (has(Key::Subfolders))
            criteria.ScanSubfolders = store.ReadBool(Key::Subfolders);
        if (has(Key::Exclude))
            criteria.Exclude = store.ReadString(Key::Exclude);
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
        SetCriteria(criteria);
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
        store.WriteInteger(Key::SizeFrom, static_cast<std::int32_t>(std::lround(criteria.SizeFrom)));
        store.WriteInteger(Key::SizeUpto, static_cast<std::int32_t>(std::lround(criteria.SizeUpto)));
        store.WriteString(Key::Attach, QString::number(criteria.Attach));
        store.WriteString(Key::Content, criteria.Content);
        store.WriteBool(Key::MatchCase, criteria.MatchCase);
        store.WriteBool(Key::WholeWord, criteria.WholeWord);
        store.WriteInteger(Key::Limit, static_cast<std::int32_t>(std::lround(criteria.Limit)));
        store.WriteBool(Key::Accumulate, criteria.Accumulate);
        store.Sync();
    } catch (...) {
        // Quietly: a setting not written only costs the next wizard its criteria.
    }
}

void TDialogSearch::ShowPage(int page)
{
    m_page = std::clamp(page, static_cast<int>(PageFiles), static_cast<int>(PageDone));
    m_pages.setCurrentIndex(m_page);
    m_cancelButton.setEnabled(m_page <= PageScanning);
    m_backButton.setEnabled(m_page == PageAdvanced || (m_page == PageScanning && !m_started));
    m_nextButton.setEnabled(m_page <= PageScanning && !m_started);
    m_okButton.setEnabled(m_page == PageDone);
    // Enter moves on while there is somewhere to go, and ends the wizard at the end.
    m_nextButton.setDefault(m_page != PageDone);
    m_okButton.setDefault(m_page == PageDone);
    if (m_page == PageDone) {
        m_okButton.setFocus();
        QApplication::beep();
    } else if (m_page == PageFiles) {
        m_includeEdit.setFocus();
    } else if (m_page == PageAdvanced) {
        m_contentEdit.setFocus();
    }
}

void TDialogSearch::OnNext()
{
    RunCommand(kTagNext, [&] {
        switch (m_page) {
        case PageFiles:
            if (m_includeEdit.text().trimmed().isEmpty()) {
                QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"), Text("msgEmptyInclude"));
                m_includeEdit.setFocus();
                return;
            }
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
    if (!m_express)
        SaveSettings();
    const SearchCriteria criteria = Criteria();
    // The one place where earlier hits go.
    if (!criteria.Accumulate)
        m_results.ClearHits();
    m_started = true;
    m_nextButton.setEnabled(false);
    m_backButton.setEnabled(false);
    m_minimizeButton.show();
    m_cancelButton.setFocus();
    m_run = std::make_shared<Run>();
    m_run->Control = m_job.Begin();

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
                const QString folder = database.GetEntryPath(hit->ID, 1);
                auto record = std::make_shared<FilePtr>(std::move(hit));
                PostCall(qApp, [self, record, folder] {
                    if (self)
                        self->HitArrived(std::move(*record), folder);
                });
            };
            quorbis::RunSearch(database, params, *run->Control);
        },
        [this, run] { SearchEnded(run->Control->StopRequested()); });
}

void TDialogSearch::HitArrived(FilePtr hit, const QString &folder)
{
    RunCommand(kTagHit, [&] { m_results.AddHit(std::move(hit), folder); });
}

void TDialogSearch::ShowProgress(const RunProgress &progress)
{
    m_pathEdit.setText(progress.Stopping ? Text("msgScanningWaiting") : progress.Path);
    m_pathEdit.setCursorPosition(0); // a long text shows its start
    m_scannedEdit.setText(QString::number(progress.Counter));
    if (m_run)
        m_foundEdit.setText(QString::number(m_run->Params.Found.load()));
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
    // Stopped by Cancel or by the files limit: no Done page, no beep.
    if (stopped)
        done(QDialog::Rejected);
    else
        ShowPage(PageDone);
}

void TDialogSearch::OnCancel()
{
    RunCommand(kTagCancel, [&] {
        if (!m_job.Running() && !m_job.Asking()) {
            done(QDialog::Rejected);
            return;
        }
        m_job.AskToStop();
    });
}

void TDialogSearch::reject()
{
    if (m_job.Running() || m_job.Asking())
        OnCancel();
    else
        QDialog::reject();
}

void TDialogSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // An express search starts once the wizard is up, as if Next had been pressed.
    if (m_express && !m_started && !event->spontaneous())
        QTimer::singleShot(0, this, [this] {
            if (!m_started)
                OnNext();
        });
}

} // namespace quorbis
