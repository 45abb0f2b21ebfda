/*
 * Gives the tools that run a long job on a catalogue one shared dialog: it builds the rows and
 * buttons a Shape asks for and manages one run at a time. Start() checks the input, takes a fresh
 * RunControl from m_job and calls the subclass's Launch(), which passes the work to RunOnThread()
 * or RunOnCatalogue(). Both routes end in WorkerEnded(), which joins the dialog's own thread if it
 * was used and has Report() tell the outcome. The dialog and the worker share the RunControl,
 * through which a stop request reaches the work. Closing during a run goes through m_job.Cancel(),
 * so the window normally goes only after the worker has ended.
 */
#include "catalogue/gui/CatalogueJobDialog.h"

#include "catalogue/CatalogueOwner.h"
#include "catalogue/CatalogueAddress.h"
#include "shell/ErrorReport.h"
#include "shell/Languager.h"
#include "shell/ShrUtils.h"
#include "shell/ThreadHandOff.h"
#include "shell/UiThreadWait.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/FormHelpers.h"
#include "shell/gui/LanguagerForms.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorbis {

namespace {

// Each tag is passed from one place only (start, worker end, browse, cancel, worker body), so a
// new guarded entry needs a tag of its own.
const char kTagStart[] = "{5C1E8A73-92D4-4B6F-A0E8-3D7F1B52C946}";
const char kTagEnded[] = "{A84F2D16-6B3E-4C97-8F05-E2C91D7A4B38}";
const char kTagBrowse[] = "{2E97B4C1-D05A-4F83-B6E2-71A9C38F5D04}";
const char kTagCancel[] = "{F3B6D829-4A17-4E5C-9D38-B0C6E21F7A95}";
const char kTagWorker[] = "{7D0A3C5E-18F2-4B94-A6C7-5E39F2B8D160}";

// The refresh interval handed to m_job; the figures on screen can lag the run by about half a
// second.
constexpr int kRefreshMs = 500;

} // namespace

// m_autoStart is the inverse of shape.startButton: a dialog without a Start button has to be
// started by its first showEvent().
CatalogueJobDialog::CatalogueJobDialog(const Shape &shape, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
                          | Qt::WindowContextHelpButtonHint),
      m_fileRow(shape.file), m_autoStart(!shape.startButton),
      m_helpTopic(QString::fromLatin1(shape.helpTopic)), m_job(*this, "msgOperationCancel", kRefreshMs)
{
    setObjectName(QString::fromLatin1(shape.name));
    setWindowTitle(QString::fromLatin1(shape.caption));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setModal(true);
    BuildFrame(shape);
    // Has to follow BuildFrame(), which gives the widgets their object names and English texts.
    TranslateForm(*this);

    m_job.SetRefresh([this](const RunProgress &progress) { ShowFigures(progress); });
    // The tip is put together from the text ShowFigures() last wrote, which is there even for a
    // tool whose counter row is hidden. The three-argument arg() replaces in one pass, so a "%2"
    // inside the title would not be filled in.
    m_job.SetTrayTip([this](const RunProgress &) {
        return QStringLiteral("%1: %2, %3").arg(windowTitle(), m_counterEdit.text(), m_elapsedEdit.text());
    });
    connect(&m_startButton, &QPushButton::clicked, this, [this] { Start(); });
    connect(&m_minimizeButton, &QPushButton::clicked, this, [this] { m_job.MinimizeToTray(); });
    connect(&m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(&m_browseButton, &QToolButton::clicked, this, [this] { Browse(); });
    connect(&m_databaseEdit, &QLineEdit::textChanged, this, [this] { UpdateStartEnabled(); });
    // Comes after the widgets are built and connected: Start is off from the beginning when a file
    // row is still empty, and Minimize is off until a run begins.
    SetIdle();
}

// The join is needed twice over: destroying a joinable std::thread ends the program, and the
// thread's function still uses this dialog for its last call. After a run on the catalogue's
// thread m_thread is not joinable, so only the stop request is made.
CatalogueJobDialog::~CatalogueJobDialog()
{
    // Only when the dialog is torn down under a run (the program ending): the worker
    // stops at its next entry and is waited for, never killed.
    if (m_control)
        m_control->RequestStop();
    const UiThreadWait waiting; // the worker's questions get their defaults meanwhile
    if (m_thread.joinable())
        m_thread.join();
}

// Creates every row for every tool and hides the unneeded ones at the end, so the other methods
// can write to any field without asking for the Shape. The widgets are members, not heap objects:
// they are destroyed before the QDialog base and so have left its child list by the time it
// deletes its children.
void CatalogueJobDialog::BuildFrame(const Shape &shape)
{
    auto grid = std::make_unique<QGridLayout>();
    int row = 0;
    // Without an extra widget the edit spans columns 1 and 2; with one it keeps to column 1. The
    // database edit therefore leaves column 2 to the browse button, while the root folder edit
    // below it runs to the right edge.
    const auto addRow = [&](QLabel &label, QWidget &edit, QWidget *extra = nullptr) {
        grid->addWidget(&label, row, 0);
        grid->addWidget(&edit, row, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    const bool hasFile = shape.file != FileRow::None;
    m_databaseEdit.setObjectName(QStringLiteral("dxedtDatabase"));
    m_databaseEdit.setMinimumWidth(320);
    m_browseButton.setObjectName(QStringLiteral("btnDatabaseBrowse"));
    m_browseButton.setText(QStringLiteral("..."));
    SetupLabel(m_databaseLabel, "lblDatabase", "Database", &m_databaseEdit);
    if (hasFile) {
        // Exists only with a file row. Browse() uses it unchecked, which holds because the browse
        // button is hidden when there is no such row.
        m_fileDialogSpec = std::make_unique<FileDialogSpec>(
            shape.file == FileRow::Save ? QStringLiteral("dlgDatabaseSave") : QStringLiteral("dlgDatabaseOpen"),
            this);
        m_fileDialogSpec->SetTitle(shape.file == FileRow::Save ? QStringLiteral("Save database")
                                                               : QStringLiteral("Open database"));
        m_fileDialogSpec->SetFilter(QStringLiteral("Databases (*.qrb)|*.qrb|All files (*.*)|*.*"));
        m_fileDialogSpec->SetDefaultExt(QStringLiteral("qrb"));
    }
    addRow(m_databaseLabel, m_databaseEdit, &m_browseButton);
    SetupReadOnly(m_rootFolderEdit, "dxedtRootFolder");
    SetupLabel(m_rootFolderLabel, "lblRootFolder", "Root folder", &m_rootFolderEdit);
    addRow(m_rootFolderLabel, m_rootFolderEdit);
    SetupReadOnly(m_currentFolderEdit, "dxedtCurrentFolder");
    SetupLabel(m_currentFolderLabel, "lblCurrentFolder", "Current folder", &m_currentFolderEdit);
    SetupReadOnly(m_counterEdit, "dxedtCounter");
    SetupLabel(m_counterLabel, "lblCounter", "Files", &m_counterEdit);
    m_currentFolderEdit.setMinimumWidth(320);
    addRow(m_currentFolderLabel, m_currentFolderEdit);
    addRow(m_counterLabel, m_counterEdit);
    SetupReadOnly(m_sizeEdit, "dxedtFolderSize");
    SetupLabel(m_sizeLabel, "lblFolderSize", "Total size", &m_sizeEdit);
    addRow(m_sizeLabel, m_sizeEdit);
    SetupReadOnly(m_elapsedEdit, "dxedtElapsed");
    SetupLabel(m_elapsedLabel, "lblElapsed", "Elapsed", &m_elapsedEdit);
    addRow(m_elapsedLabel, m_elapsedEdit);
    grid->setColumnStretch(1, 1);

    SetupButton(m_startButton, "btnStart", "Start");
    SetupButton(m_minimizeButton, "btnMinimize", "Minimize");
    SetupButton(m_cancelButton, "btnCancel", "Cancel");
    m_startButton.setDefault(shape.startButton);
    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->addStretch(1);
    buttons->addWidget(&m_startButton);
    buttons->addWidget(&m_minimizeButton);
    buttons->addWidget(&m_cancelButton);

    auto layout = std::make_unique<QVBoxLayout>();
    // A layout takes ownership of the layouts added to it, hence release(); the unique_ptr would
    // otherwise delete them a second time.
    layout->addLayout(grid.release());
    layout->addStretch(1);
    layout->addLayout(buttons.release());
    // This gives the widgets their parent. Before it they have none, and setHidden(false) would
    // open each as a window of its own.
    setLayout(layout.release());
    // Now that every widget belongs to the dialog: a tool's unused rows are hidden.
    for (QWidget *widget : std::initializer_list<QWidget *>{&m_databaseLabel, &m_databaseEdit, &m_browseButton})
        widget->setHidden(!hasFile);
    for (QWidget *widget : std::initializer_list<QWidget *>{&m_currentFolderLabel, &m_currentFolderEdit,
                                                            &m_counterLabel, &m_counterEdit})
        widget->setHidden(!shape.progressRows);
    // The elapsed row has no flag in Shape and stays visible for every tool.
    m_rootFolderLabel.setHidden(!shape.rootRow);
    m_rootFolderEdit.setHidden(!shape.rootRow);
    m_sizeLabel.setHidden(!shape.sizeRow);
    m_sizeEdit.setHidden(!shape.sizeRow);
    m_startButton.setHidden(!shape.startButton);
}

QString CatalogueJobDialog::FileName() const
{
    // Trimmed, so a row holding only spaces counts as empty for the Start button, for Start() and
    // for Browse().
    return m_databaseEdit.text().trimmed();
}

void CatalogueJobDialog::SetFileName(const QString &fileName)
{
    // Setting the text emits textChanged when it differs, which updates the Start button.
    m_databaseEdit.setText(fileName);
}

void CatalogueJobDialog::Browse()
{
    RunCommand(kTagBrowse, [&] {
        QFileDialog dialog(this);
        m_fileDialogSpec->ApplyTo(dialog);
        const bool save = m_fileRow == FileRow::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Save asks before replacing a file (Qt's default for AcceptSave).
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The dialog opens where the present entry points: "/data/music.qrb" gives the folder
        // "/data" with "music.qrb" selected. A relative name is resolved against the current
        // directory.
        if (!FileName().isEmpty()) {
            const QFileInfo current(FileName());
            dialog.setDirectory(current.absolutePath());
            dialog.selectFile(current.fileName());
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            SetFileName(dialog.selectedFiles().first());
    });
}

bool CatalogueJobDialog::CanStart(const QString &)
{
    return true;
}

bool CatalogueJobDialog::CheckFileFree(const QString &fileName)
{
    // On a server the server's locking holds; the job tells what it cannot do there.
    if (CatalogueAddress::IsServerName(fileName))
        return true;
    // Tested before the exclusive open, so that a missing file gets its own message and not the
    // one about sharing.
    if (!QFileInfo::exists(fileName)) {
        ShowWarning(QStringLiteral("msgErrDatabaseExists"), fileName);
        return false;
    }
    if (!TQORBDatabase::CanOpenExclusive(fileName)) {
        ShowWarning(QStringLiteral("msgErrDatabaseShare"), fileName);
        return false;
    }
    return true;
}

bool CatalogueJobDialog::CheckFileWritable(const QString &fileName)
{
    if (!TQORBDatabase::IsReadOnlyFile(fileName))
        return true;
    ShowWarning(QStringLiteral("msgErrDatabaseReadOnly"), fileName);
    return false;
}

// Serves both the button and the automatic start, so it repeats the tests behind the button's
// enabled state instead of relying on them. Each early return leaves the dialog idle.
void CatalogueJobDialog::Start()
{
    RunCommand(kTagStart, [&] {
        if (m_job.Running())
            return;
        const QString fileName = FileName();
        if (m_fileRow != FileRow::None && fileName.isEmpty())
            return;
        if (!CanStart(fileName))
            return;
        // Kept for the warnings in Report(), which then name the file this run began with,
        // whatever the row holds by that time.
        m_runFile = fileName;
        // Must be set before Launch(): RunOnThread() and RunOnCatalogue() copy m_control into the
        // worker's function.
        m_control = m_job.Begin();
        m_startButton.setEnabled(false);
        m_minimizeButton.setEnabled(true);
        // Start has just been disabled and cannot keep the keyboard focus.
        m_cancelButton.setFocus();
        Launch(fileName);
    });
}

void CatalogueJobDialog::SetRootFolder(const QString &path)
{
    m_rootFolderEdit.setText(path);
    // Shows a long path from its beginning; setText() leaves the cursor, and so the visible part,
    // at the end.
    m_rootFolderEdit.setCursorPosition(0);
}

// The thread holds its own reference to the RunControl. The result starts as Failed, and that is
// what WorkerEnded() receives if work throws before returning a value.
void CatalogueJobDialog::RunOnThread(std::function<JobResult(RunControl &)> work)
{
    // m_thread must not be joinable here, since assigning to a running std::thread ends the
    // program. WorkerEnded() joins the previous run's thread before another can be started.
    m_thread = std::thread([this, progress = m_control, work = std::move(work)] {
        const JobScope job(*progress);
        JobResult result = JobResult::Failed;
        // A failure is reported (the error log) and the run counts as failed.
        Reported(kTagWorker, [&] { result = work(*progress); });
        // The dialog joins this thread before it goes, so it is still there.
        PostCall(this, [this, result] { WorkerEnded(result); });
    });
}

void CatalogueJobDialog::RunOnCatalogue(CatalogueOwner &catalogue,
                                        std::function<JobResult(TQORBDatabase &, RunControl &)> work)
{
    // Shared by the function that writes it on the catalogue's thread and the one that reads it
    // afterwards. It stays Failed when the work did not run or threw, which is why the Outcome can
    // be ignored below.
    auto result = std::make_shared<JobResult>(JobResult::Failed);
    catalogue.Post(
        CatalogueOwner::Wait::None, this,
        [result, progress = m_control, work = std::move(work)](TQORBDatabase &database) {
            const JobScope job(*progress);
            *result = work(database, *progress);
        },
        [this, result](CatalogueOwner::Outcome) { WorkerEnded(*result); });
}

void CatalogueJobDialog::WorkerEnded(JobResult result)
{
    RunCommand(kTagEnded, [&] {
        // False after a run on the catalogue's thread, which the dialog does not own.
        if (m_thread.joinable())
            m_thread.join(); // its last act was posting this call
        m_job.Ended([this, result] { Report(result); });
    });
}

// The order of the tests matters. Ok comes first, so a job that finished despite a late stop
// request is still reported as done; a requested stop comes next and closes without a message,
// whatever the job returned.
void CatalogueJobDialog::Report(JobResult result)
{
    if (result == JobResult::Ok) {
        QMessageBox::information(this, QStringLiteral("Talvern Quorbis"), Text("msgOperationOK"));
        if (CancelConfirmed()) // the user asked to close; the work was done first
            done(QDialog::Rejected);
    } else if (CancelRequested()) {
        // done() and not reject(): the override of reject() would turn to m_job.Cancel() again.
        done(QDialog::Rejected);
    } else if (result == JobResult::InUse) {
        ShowWarning(QStringLiteral("msgErrDatabaseShare"), m_runFile);
    } else if (result == JobResult::LocalOnly) {
        ShowWarning(QStringLiteral("msgErrServerTool"), m_runFile);
    } else {
        ShowWarning(QStringLiteral("msgOperationFail"));
    }
    // Reached after done() as well, which hides the dialog and ends exec() but leaves the object
    // in place.
    SetIdle();
}

void CatalogueJobDialog::SetIdle()
{
    UpdateStartEnabled();
    m_minimizeButton.setEnabled(false);
}

void CatalogueJobDialog::UpdateStartEnabled()
{
    // With a file row, "  " trims to nothing and keeps Start off; without one, only a run in
    // progress does.
    m_startButton.setEnabled(!m_job.Running() && (m_fileRow == FileRow::None || !FileName().isEmpty()));
}

// Fills hidden rows too, because the tray tip reads the counter from its edit.
void CatalogueJobDialog::ShowFigures(const RunProgress &progress)
{
    m_elapsedEdit.setText(FormatElapsed(m_job.ElapsedMs()));
    m_currentFolderEdit.setText(progress.Path);
    m_counterEdit.setText(QString::number(progress.Counter));
    m_sizeEdit.setText(QStringLiteral("%1 (%2)").arg(FormatKBMB(progress.Total), FormatBytes(progress.Total)));
}

void CatalogueJobDialog::reject()
{
    // While running, Yes stops the worker after its entry; the dialog closes when it has ended.
    RunCommand(kTagCancel, [&] {
        // A false from m_job.Cancel() closes the dialog at once. Otherwise it stays open, and
        // Report() closes it with done() when the run has ended.
        if (!m_job.Cancel())
            QDialog::reject();
    });
}

void CatalogueJobDialog::ShowWarning(const QString &key, const QString &argument)
{
    QString text = TLanguager::Instance().GetText(key);
    // With no argument the text is left alone; arg() on a text without a place marker would log a
    // Qt warning.
    if (!argument.isEmpty())
        text = text.arg(argument);
    QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"), text);
}

void CatalogueJobDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimizing, and
    // m_shownOnce covers a later show() by the program. Without these tests a self-starting dialog
    // could begin a second run.
    if (m_shownOnce || event->spontaneous())
        return;
    m_shownOnce = true;
    if (m_autoStart) // after the first paint
        QTimer::singleShot(0, this, [this] { Start(); });
}

} // namespace quorbis
