/*
 * Leads the user page by page through adding a folder, with the database work done on the
 * catalogue's thread. OnNext and OnBack choose the step by the page shown; a database step sets
 * m_busy, sends a request and lets the answer pick the next page. UpdateButtons derives what may
 * be pressed from the page, m_scanning and m_busy, so it has to run after a change to one of them,
 * directly or through ShowPage. m_rootId stays -1 until an entry exists, and ExecuteScanner reads
 * it after the dialog ends to decide whether there is a folder to keep or delete.
 */
#include "scanning/gui/DialogScanner.h"

#include "catalogue/CatalogueOwner.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/VolumeScan.h"
#include "shell/ErrorReport.h"
#include "shell/Languager.h"
#include "shell/ShrUtils.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/FormHelpers.h"
#include "shell/gui/LanguagerForms.h"
#include "shell/gui/Trayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QVBoxLayout>

namespace quorbis {

namespace {

const char kTagNext[] = "{8B3F5D21-6C47-4E09-A2D8-19F7C4B6E530}";
const char kTagBack[] = "{2A94E7C3-5D18-4B6F-8E01-C73A9D25F4B8}";
const char kTagCancel[] = "{E61C0B98-3F25-4D7A-B4E9-0A8D52C7F316}";
const char kTagChoices[] = "{9C05E3B7-2D84-4A61-B7F9-5E18A0C4D263}";
const char kTagVirtual[] = "{D8A16F42-07C9-4E3B-A5D0-6B2E91F7C84A}";
const char kTagCaption[] = "{35F8B0C6-A2E7-4D19-8C43-F7096D1B5AE2}";
const char kTagExecute[] = "{B0E4C7A3-69D2-4F85-A13E-82C5F9D0B67E}";
const char kTagDelete[] = "{71C9E2D5-B84A-4063-9F1E-3D6A0B75C8F9}";

// The caption of the album column, from the window's language section.
QString AlbumColumnCaption()
{
    // The first line for dxclmAlbum wins, in upper or lower case; without one the English caption
    // is used.
    const QList<FormLine> lines = TLanguager::Instance().ReadFormLines(QStringLiteral("DialogScanner"));
    for (const FormLine &line : lines)
        if (line.Component.compare(QStringLiteral("dxclmAlbum"), Qt::CaseInsensitive) == 0)
            return line.Text;
    return QStringLiteral("Artist / Album");
}

} // namespace

TDialogScanner::TDialogScanner(CatalogueOwner &catalogue, std::int32_t parentId, ExtractorFunction chain,
                               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowContextHelpButtonHint),
      m_catalogue(catalogue), m_parentId(parentId), m_chain(chain), m_job(*this, "msgInterruptScanning", kRefreshMs)
{
    setObjectName(QStringLiteral("DialogScanner"));
    setWindowTitle(QStringLiteral("Scan folders"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setModal(true);
    BuildPages();
    FillChoices();
    // A virtual folder is stored under this caption before the user has seen the Folder page, so
    // it has to be filled in from the start.
    m_folderPage.SetCaption(
        Text("msgNewFolder").arg(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)));
    TranslateForm(*this);
    m_albumTree.setHeaderLabels({AlbumColumnCaption()});

    m_job.SetRefresh([this](const RunProgress &progress) { m_progressPage.Show(progress, m_job.ElapsedMs()); });
    m_job.SetTrayTip([this](const RunProgress &) { return m_progressPage.TrayTip(); });
    m_job.SetStopWait(kStopWaitMs);
    connect(&m_nextButton, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(&m_backButton, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(&m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(&m_progressPage.Minimize(), &QPushButton::clicked, this, [this] { m_job.MinimizeToTray(); });
    // The box can be toggled while no walk exists; m_control is then empty and there is no walk to
    // tell.
    connect(&m_progressPage.QuickMode(), &QCheckBox::toggled, this, [this](bool on) {
        if (m_control)
            m_control->SetQuickMode(on);
    });
    ShowPage(Choose);
}

TDialogScanner::~TDialogScanner()
{
    // Torn down under a walk only when the program ends: the walk stops at its next
    // name; the catalogue's thread waits for it before it closes the catalogue.
    if (m_control)
        m_control->RequestStop();
}

// Puts a bold heading and the content into a new frame and inserts it in the stack at the index of
// its enum value. insertWidget appends when the index lies past the end, so pages must be added in
// enum order, or CurrentPage() would no longer agree with Page. The stack owns the frame; the
// pointer returned is only for adding to it.
QWidget *TDialogScanner::AddPage(Page page, const char *titleName, const char *title, const char *topic,
                                 QWidget *content)
{
    auto frame = std::make_unique<QWidget>();
    auto layout = std::make_unique<QVBoxLayout>();
    auto heading = std::make_unique<QLabel>(QString::fromLatin1(title));
    heading->setObjectName(QString::fromLatin1(titleName));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading.release());
    if (content)
        layout->addWidget(content, 1);
    frame->setLayout(layout.release());
    // The Files page with topic "Files" gets "Folders/Add.html#Files"; Done and Error pass no
    // topic and get the address without an anchor.
    m_topics[static_cast<std::size_t>(page)] =
        QStringLiteral("Folders/Add.html") + (topic ? QStringLiteral("#") + QString::fromLatin1(topic) : QString());
    frame->setProperty("helpTopic", m_topics[static_cast<std::size_t>(page)]); // F1 on a page's control
    QWidget *added = frame.get();
    m_pages.insertWidget(page, frame.release());
    return added;
}

void TDialogScanner::BuildPages()
{
    AddPage(Choose, "pnlChoose", "Folder type", "Choose", &m_choosePage);
    AddPage(Files, "pnlFiles", "Files", "Files", &m_filesPage);
    AddPage(Process, "pnlProcess", "Process files", "Process", &m_processPage);
    AddPage(Scanning, "pnlScanning", "Scanning", "Scanning", &m_progressPage);
    AddPage(Download, "pnlDownload", "Download the audio disc description", "Download", &m_downloadPage);
    // This adds Select (5) between Download (4) and Folder (6), and the two text pages below add
    // Done (7) and Error (8), which keeps the order AddPage relies on.
    BuildSelectPage();
    AddPage(Folder, "pnlFolder", "Folder", "Folder", &m_folderPage);
    BuildTextPage(m_doneLabel, "lblDone", "New folder is added. Press OK button to finish dialog.");
    BuildTextPage(m_errorLabel, "lblError", "Error occurred during process.");

    SetupNamed(m_backButton, "btnBack", "< &Back");
    SetupNamed(m_nextButton, "btnNext", "&Next >");
    SetupNamed(m_okButton, "btnOK", "OK");
    SetupNamed(m_cancelButton, "btnCancel", "Cancel");
    m_okButton.setDefault(true);
    // An auto-default button takes over Enter when it has the focus; with that off, OK stays the
    // default button, and it is enabled on the Done page only.
    for (QPushButton *button : {&m_backButton, &m_nextButton, &m_cancelButton})
        button->setAutoDefault(false);
    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->addStretch(1);
    buttons->addWidget(&m_backButton);
    buttons->addWidget(&m_nextButton);
    buttons->addSpacing(12);
    buttons->addWidget(&m_okButton);
    buttons->addWidget(&m_cancelButton);

    m_pages.setObjectName(QStringLiteral("pcPages"));
    auto layout = std::make_unique<QVBoxLayout>();
    layout->addWidget(&m_pages, 1);
    layout->addLayout(buttons.release());
    setLayout(layout.release());
    setMinimumSize(520, 420);
}

QWidget *TDialogScanner::BuildSelectPage()
{
    QWidget *page = AddPage(Select, "pnlSelect", "Select audio disc description", "Select");
    auto *layout = qobject_cast<QVBoxLayout *>(page->layout());
    SetupWrappedLabel(m_selectLabel, "lblSelect", "Choose appropriate album entry and press the \"Next\" button");
    m_albumTree.setObjectName(QStringLiteral("dxtrlAlbums"));
    m_albumTree.setColumnCount(1);
    m_albumTree.header()->setStretchLastSection(true);
    layout->addWidget(&m_selectLabel);
    layout->addWidget(&m_albumTree, 1);
    return page;
}

QWidget *TDialogScanner::BuildTextPage(QLabel &label, const char *name, const char *text)
{
    // The label's address tells which page is wanted: m_doneLabel gives Done, another label gives
    // Error.
    const bool done = &label == &m_doneLabel;
    QWidget *page = done ? AddPage(Done, "pnlDone", "Done", nullptr) : AddPage(Error, "pnlError", "Error", nullptr);
    auto *layout = qobject_cast<QVBoxLayout *>(page->layout());
    SetupWrappedLabel(label, name, text);
    layout->addSpacing(8);
    layout->addWidget(&label);
    layout->addStretch(1);
    return page;
}

void TDialogScanner::FillChoices()
{
    RunCommand(kTagChoices, [&] {
        // The stored values are the lines' numbers: a file with other counts is broken.
        CheckConsistency(m_filesPage.Filter().FillChoices(), kTagChoices);
    });
}

QString TDialogScanner::HelpTopic() const
{
    // currentIndex() is -1 while the stack has no page, so the index is held within 0 to 8 before
    // it goes into the array.
    return m_topics[static_cast<std::size_t>(qBound(0, CurrentPage(), PageCount - 1))];
}

void TDialogScanner::SetFolderPath(const QString &path)
{
    m_filesPage.FolderPath().setText(path);
}

void TDialogScanner::ShowPage(int page)
{
    // The page has to change first, because UpdateButtons reads CurrentPage().
    m_pages.setCurrentIndex(page);
    UpdateButtons();
    if (page == Files)
        m_filesPage.FocusFolder();
    if (page == Error)
        QApplication::beep();
}

void TDialogScanner::UpdateButtons()
{
    const int page = CurrentPage();
    const bool idle = !m_scanning && !m_busy;
    // Cancel stays enabled during a walk, since it is the way to ask for a stop; only a pending
    // request or the Done page turns it off. On the Error page it is the one button left.
    m_cancelButton.setEnabled(page != Done && !m_busy);
    // Back is off on the Folder page: a virtual folder already has its entry by then, and going
    // back to Choose could make a second one.
    m_backButton.setEnabled(idle && (page == Files || page == Process || page == Scanning || page == Select));
    // The comparison relies on the enum order: pages 0 to 6 have a next step, Done (7) and Error
    // (8) have none.
    m_nextButton.setEnabled(idle && page <= Folder);
    m_okButton.setEnabled(page == Done);
    if (page == Done)
        m_okButton.setFocus();
}

void TDialogScanner::OnNext()
{
    RunCommand(kTagNext, [&] {
        // The flags are tested again here, so that a click arriving after a step has begun cannot
        // start a second one.
        if (m_scanning || m_busy)
            return;
        switch (CurrentPage()) {
        case Choose:
            // A virtual folder has nothing to scan: it skips pages 1 to 5, and the answer to its
            // request opens the Folder page.
            if (m_choosePage.VirtualFolder())
                CreateVirtualFolder();
            else
                ShowPage(Files);
            break;
        case Files:
            // When the check returns false the page simply stays, as it does for the caption on
            // the Folder page.
            if (m_filesPage.CheckFolder())
                ShowPage(Process);
            break;
        case Process:
            ShowPage(Scanning);
            break;
        case Scanning:
            StartScan();
            break;
        case Download:
            if (m_downloadPage.SkipDownload())
                ShowPage(Folder);
            else
                RunLookup();
            break;
        case Select:
            WriteChosenAlbum();
            break;
        case Folder:
            if (m_folderPage.CheckCaption())
                WriteCaption();
            break;
        default:
            break;
        }
    });
}

void TDialogScanner::OnBack()
{
    RunCommand(kTagBack, [&] {
        if (m_scanning || m_busy || !m_backButton.isEnabled())
            return;
        // Files (1) goes back to Choose (0), Process (2) to Files, Scanning (3) to Process, and
        // Select to Download.
        ShowPage(CurrentPage() == Select ? Download : CurrentPage() - 1);
    });
}

void TDialogScanner::OnCancel()
{
    RunCommand(kTagCancel, [&] {
        // The walk is tested first, so a stop can be asked for even while a request is pending.
        // The base class's reject() is called by its full name because the override below leads
        // back here and would recurse without end.
        if (m_scanning)
            AskStopScan();
        else if (!m_busy)
            QDialog::reject();
    });
}

void TDialogScanner::reject()
{
    // On the Done page Cancel is off and no walk runs, so Escape does nothing there and OK ends
    // the wizard. While only a request is pending it is ignored too.
    if (m_cancelButton.isEnabled() || m_scanning)
        OnCancel();
}

void TDialogScanner::closeEvent(QCloseEvent *event)
{
    // The title bar's button never ends a running walk by itself: it asks, as
    // Cancel does, whether to stop it; the wizard stays until the walk has ended.
    if (m_scanning || m_busy) {
        // With just a request pending the close is refused without a question; the answer arrives
        // in a window that still exists.
        event->ignore();
        if (m_scanning)
            AskStopScan();
        return;
    }
    // The base handler calls the virtual reject(), so closing an idle wizard takes the same path
    // as Cancel.
    QDialog::closeEvent(event);
}

void TDialogScanner::CreateVirtualFolder()
{
    // Everything the request needs is copied out of the window here, because its first function
    // runs on the catalogue's thread, where controls must not be touched.
    const std::int32_t parentId = m_parentId;
    const QString caption = m_folderPage.Caption();
    const QString comment = m_folderPage.Comment();
    m_busy = true;
    UpdateButtons();
    m_catalogue.Request<std::int32_t>(
        CatalogueOwner::Wait::Cursor, this,
        [parentId, caption, comment](TQORBDatabase &database) {
            return Guarded(kTagVirtual, [&] {
                const FilePtr folder = TQORBFile::Acquire(database.CreateEntry(parentId));
                // A negative ID means no entry was made; -1 goes back as the result and leads to
                // the Error page.
                if (folder->ID < 0)
                    return std::int32_t{-1};
                folder->ParentID = parentId;
                folder->Attributes = faDirectory;
                // The time is taken once, so the three stamps of the new folder are equal.
                const DateTime now = NowDateTime();
                folder->Created = now;
                folder->Modified = now;
                folder->Accessed = now;
                folder->Name = caption;
                folder->Comment = comment;
                database.WriteEntry(*folder);
                database.WriteNotes(*folder);
                return folder->ID;
            });
        },
        [this](CatalogueOwner::Answer<std::int32_t> answer) {
            // Cleared before the branches, since UpdateButtons, also called by ShowPage, would
            // otherwise keep the buttons locked.
            m_busy = false;
            if (answer.outcome == CatalogueOwner::Outcome::Closed)
                UpdateButtons(); // the catalogue went meanwhile: the wizard stays usable
            else if (answer.IsDone() && answer.result >= 0) {
                // From here on the folder exists in the catalogue, so leaving the wizard early
                // makes ExecuteScanner ask whether to delete it.
                m_rootId = answer.result;
                ShowPage(Folder);
            } else {
                ShowPage(Error);
            }
        });
}

void TDialogScanner::WriteCaption()
{
    const std::int32_t rootId = m_rootId;
    const QString caption = m_folderPage.Caption();
    const QString comment = m_folderPage.Comment();
    m_busy = true;
    UpdateButtons();
    m_catalogue.Request<bool>(
        CatalogueOwner::Wait::Cursor, this,
        [rootId, caption, comment](TQORBDatabase &database) {
            return Guarded(kTagCaption, [&] {
                const FilePtr root = TQORBFile::Acquire(rootId);
                // The stored entry and notes are read first, so that writing them back changes the
                // name and comment and keeps the other fields. If either read fails, nothing is
                // written and the Error page follows.
                if (!database.ReadEntry(*root) || !database.ReadNotes(*root))
                    return false;
                root->Name = caption;
                root->Comment = comment;
                database.WriteEntry(*root);
                database.WriteNotes(*root);
                return true;
            });
        },
        [this](CatalogueOwner::Answer<bool> written) {
            m_busy = false;
            if (written.outcome == CatalogueOwner::Outcome::Closed)
                UpdateButtons(); // the catalogue went meanwhile: the wizard stays usable
            else
                ShowPage(written.IsDone() && written.result ? Done : Error);
        });
}

bool ExecuteScanner(CatalogueOwner &catalogue, std::int32_t parentId, const QString &folderPath, QWidget *parent,
                    ExtractorFunction chain, std::int32_t *keptFolder)
{
    // Set at once, so that every way out but the one that keeps the folder leaves -1.
    if (keptFolder)
        *keptFolder = -1;
    return Guarded(kTagExecute, [&] {
        TDialogScanner dialog(catalogue, parentId, chain ? chain : RunFileInfoChain, parent);
        // The stored options go in first; loaded later, they could overwrite the folder path given
        // by the caller.
        dialog.LoadSettings();
        if (!folderPath.isEmpty())
            dialog.SetFolderPath(folderPath);
        const bool finished = dialog.exec() == QDialog::Accepted;
        const std::int32_t rootId = dialog.RootID();
        // No entry was made, so there is nothing to delete and the caller has nothing to reload.
        if (rootId < 0)
            return false;
        // Asked only when the wizard ended without OK. No is the default, so pressing Enter keeps
        // the folder.
        if (!finished
            && QMessageBox::warning(parent, ProgramTitle(), Text("msgScannedDeleteConfirm"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   == QMessageBox::Yes) {
            // The catalogue is passed as the context and the ID is copied, because the dialog is
            // destroyed when this block ends and the deletion must not depend on it.
            catalogue.Post(CatalogueOwner::Wait::Cursor, &catalogue, [rootId](TQORBDatabase &database) {
                Reported(kTagDelete, [&] { VolumeScan::DeleteUnfinished(database, rootId); });
            });
        } else if (keptFolder) {
            *keptFolder = rootId;
        }
        return true;
    });
}

} // namespace quorbis
