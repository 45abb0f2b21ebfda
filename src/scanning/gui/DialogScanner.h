#pragma once
// The scan wizard: adds a folder to the open catalogue, either a volume filled by
// scanning a disk or folder, or a virtual folder that only groups other folders.
// Pages by number: 0 folder type, 1 files, 2 process files, 3 scanning, 4 download
// the audio disc description, 5 select it, 6 folder caption and comment, 7 done,
// 8 error. The scan runs on the catalogue's own thread while the wizard keeps its
// event loop and refreshes the progress every 750 ms.

#include "catalogue/QORBDatabase.h"
#include "scanning/ScanningParams.h"
#include "scanning/cddb/CddbLookup.h"
#include "scanning/engine/VolumeScan.h"
#include "scanning/gui/ScanChoosePage.h"
#include "scanning/gui/ScanDownloadPage.h"
#include "scanning/gui/ScanFilesPage.h"
#include "scanning/gui/ScanFolderPage.h"
#include "scanning/gui/ScanProcessPage.h"
#include "scanning/gui/ScanProgressPage.h"
#include "scanning/gui/StoredControls.h"
#include "shell/RunControl.h"
#include "shell/gui/JobProgress.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <memory>

namespace quorbis {

class CatalogueOwner;

class TDialogScanner : public QDialog {
    Q_OBJECT
    // The help topic of the page shown (path and anchor in the help collection).
    Q_PROPERTY(QString helpTopic READ HelpTopic)

public:
    enum Page { Choose, Files, Process, Scanning, Download, Select, Folder, Done, Error, PageCount };
    static constexpr int kRefreshMs = 750;
    static constexpr int kStopWaitMs = 20000; // a stopped walk's time to end by itself

    // parentId: the folder the new one goes under. chain: the extractors run on
    // every scanned file.
    TDialogScanner(CatalogueOwner &catalogue, std::int32_t parentId, ExtractorFunction chain,
                   QWidget *parent = nullptr);
    ~TDialogScanner() override;
    TDialogScanner(const TDialogScanner &) = delete;
    TDialogScanner &operator=(const TDialogScanner &) = delete;

    // The stored options into the controls (defaults where nothing is stored).
    void LoadSettings();
    // The controls into the stored options (the quick-mode box is not stored).
    void SaveSettings();
    void SetFolderPath(const QString &path);

    int CurrentPage() const { return m_pages.currentIndex(); }
    QString HelpTopic() const;
    bool IsScanning() const { return m_scanning; }
    // The new folder's entry once one was made in this run, else -1.
    std::int32_t RootID() const { return m_rootId; }
    // How long a stopped walk may take before its blocked read is abandoned.
    void SetStopWait(int ms) { m_job.SetStopWait(ms); }

    // Escape and Cancel: while scanning, asks whether to stop.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The stored options kept by one control each, with their value names.
    StoredControls Stored();
    // An empty date field stands for date-time 0.
    static DateTime DateOf(QDate date);

    void BuildPages();
    QWidget *BuildSelectPage();
    QWidget *BuildTextPage(QLabel &label, const char *name, const char *text);
    // A page's frame: its heading and help topic; content, when given, fills it.
    QWidget *AddPage(Page page, const char *titleName, const char *title, const char *topic,
                     QWidget *content = nullptr);
    void FillChoices();

    void ShowPage(int page);
    void UpdateButtons();
    void OnNext();
    void OnBack();
    void OnCancel();

    void CreateVirtualFolder();
    void WriteCaption();

    // The scan (DialogScannerRun.cpp).
    ScanSettings CollectScanSettings() const;
    void StartScan();
    void ScanEnded(const ScanOutcome &outcome);
    void ScanFinished(const ScanOutcome &outcome);
    // Without track files: the tracks of an audio CD in the scanned drive, if any.
    void ReadTracksFromDrive();
    void AskStopScan();

    // The audio disc description (DialogScannerLookup.cpp).
    void RunLookup();
    void LookupEnded(CddbLookup::Outcome outcome);
    void FillAlbums();
    void WriteChosenAlbum();

    CatalogueOwner &m_catalogue;
    const std::int32_t m_parentId;
    const ExtractorFunction m_chain;
    std::int32_t m_rootId = -1;
    bool m_busy = false;     // a request of this wizard is on its way to the catalogue
    bool m_scanning = false; // a walk exists
    JobProgress m_job;
    std::shared_ptr<RunControl> m_control; // the walk's, while it runs
    ScanTracks m_tracks;
    CddbLookup m_lookup;

    QStackedWidget m_pages;
    std::array<QString, PageCount> m_topics;

    ScanChoosePage m_choosePage;
    ScanFilesPage m_filesPage;
    ScanProcessPage m_processPage;
    ScanProgressPage m_progressPage;
    ScanDownloadPage m_downloadPage;
    // The Select page: the albums the server offered.
    QLabel m_selectLabel;
    QTreeWidget m_albumTree;
    ScanFolderPage m_folderPage;
    QLabel m_doneLabel;
    QLabel m_errorLabel;

    QPushButton m_backButton;
    QPushButton m_nextButton;
    QPushButton m_okButton;
    QPushButton m_cancelButton;
};

// Runs the wizard modally for parentId of the window's open catalogue; a non-empty
// folderPath goes into its folder field. A new folder the user did not finish is
// offered for deletion afterwards. True when a root entry was made during the run
// (whether or not it was deleted): the caller commits and reloads the folder's node.
// chain: the extractors (nullptr: the program's chain). keptFolder receives the new
// folder's ID when it stays in the catalogue, else -1.
bool ExecuteScanner(CatalogueOwner &catalogue, std::int32_t parentId, const QString &folderPath,
                    QWidget *parent, ExtractorFunction chain = nullptr, std::int32_t *keptFolder = nullptr);

} // namespace quorbis
