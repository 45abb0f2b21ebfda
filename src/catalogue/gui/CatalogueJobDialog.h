#pragma once
// The frame of the dialogs that run a long job on a catalogue (the maintenance
// tools, a rescan, the cover listing): the catalogue file row, the
// progress rows, Start / Minimize / Cancel, and one run at a time on a worker (a
// thread of the dialog's own, or the thread of the window's open catalogue). The
// dialog keeps its event loop while the worker runs; its JobProgress refreshes the
// figures every 500 ms, and the worker's end comes back as a queued call.

#include "shell/gui/FileDialogSpec.h"
#include "shell/gui/JobProgress.h"
#include "catalogue/JobResult.h"
#include "catalogue/QORBDatabase.h"
#include "shell/RunControl.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <thread>

namespace quorbis {

class CatalogueOwner;

class CatalogueJobDialog : public QDialog {
    Q_OBJECT
    // The help topic of the dialog (path and anchor in the help collection).
    Q_PROPERTY(QString helpTopic READ HelpTopic CONSTANT)

public:
    enum class FileRow { None, Open, Save };
    // What differs between the tools' dialogs.
    struct Shape {
        const char *name;      // objectName: the language file's section
        const char *caption;
        const char *helpTopic;
        FileRow file;
        bool progressRows;     // current folder and counter
        bool sizeRow;          // running total of the sizes
        bool startButton;      // false: the run starts by itself once shown
        bool rootRow;          // the folder the run is about, above the progress rows
    };

    ~CatalogueJobDialog() override;
    CatalogueJobDialog(const CatalogueJobDialog &) = delete;
    CatalogueJobDialog &operator=(const CatalogueJobDialog &) = delete;

    QString HelpTopic() const { return m_helpTopic; }
    bool IsRunning() const { return m_job.Running(); }
    // The catalogue file of the file row.
    QString FileName() const;
    void SetFileName(const QString &fileName);

    // Cancel, Escape, the title bar's close button: while running, asks to stop;
    // otherwise closes.
    void reject() override;

protected:
    CatalogueJobDialog(const Shape &shape, QWidget *parent);

    // Checks of the Start button before a run (the user is told why not); true by default.
    virtual bool CanStart(const QString &fileName);
    // Starts the worker through RunOnThread or RunOnCatalogue.
    virtual void Launch(const QString &fileName) = 0;
    // The Start button (also the automatic start).
    void Start();
    // Runs work on a thread of the dialog's own.
    void RunOnThread(std::function<JobResult(RunControl &)> work);
    // Runs work on the open catalogue's thread; Failed when no catalogue is open there.
    void RunOnCatalogue(CatalogueOwner &catalogue,
                        std::function<JobResult(TQORBDatabase &, RunControl &)> work);
    // For the tools that need the file to themselves: false (and the user told)
    // when it is missing or attached by this or another process.
    bool CheckFileFree(const QString &fileName);
    // For the tools that write the file: false (and the user told) when it cannot be
    // written (read-only media, no permission).
    bool CheckFileWritable(const QString &fileName);
    // A warning box with the language text of key, its %1 filled with argument.
    void ShowWarning(const QString &key, const QString &argument = {});
    // The text of the root folder row.
    void SetRootFolder(const QString &path);
    // The outcome of a run that has ended: a message, and the dialog closed when the
    // user asked for it. Idle again afterwards.
    virtual void Report(JobResult result);
    // After a run: Start (when there is one) enabled again, Minimize disabled.
    void SetIdle();
    bool CancelConfirmed() const { return m_job.StopConfirmed(); }
    bool CancelRequested() const { return m_control && m_control->StopRequested(); }

    void showEvent(QShowEvent *event) override;

private:
    void BuildFrame(const Shape &shape);
    void Browse();
    void ShowFigures(const RunProgress &progress);
    void WorkerEnded(JobResult result);
    void UpdateStartEnabled();

    const FileRow m_fileRow;
    const bool m_autoStart;
    QString m_helpTopic;

    JobProgress m_job;
    // The run's control, shared with the worker, which may outlive a dialog torn
    // down by force.
    std::shared_ptr<RunControl> m_control;
    std::thread m_thread; // the dialog's own worker, joined when it has ended
    bool m_shownOnce = false;
    QString m_runFile;

    QLabel m_rootFolderLabel;
    QLineEdit m_rootFolderEdit;
    QLabel m_databaseLabel;
    QLineEdit m_databaseEdit;
    QToolButton m_browseButton;
    std::unique_ptr<FileDialogSpec> m_fileDialogSpec;
    QLabel m_currentFolderLabel;
    QLineEdit m_currentFolderEdit;
    QLabel m_counterLabel;
    QLineEdit m_counterEdit;
    QLabel m_elapsedLabel;
    QLineEdit m_elapsedEdit;
    QLabel m_sizeLabel;
    QLineEdit m_sizeEdit;
    QPushButton m_startButton;
    QPushButton m_minimizeButton;
    QPushButton m_cancelButton;
};

} // namespace quorbis
