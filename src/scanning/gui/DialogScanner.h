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
#include "scanning/gui/ScanFilesPage.h"
#include "shell/RunControl.h"
#include "shell/gui/JobProgress.h"
#include "shell/gui/Utf8LengthValidator.h"

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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
    struct StoredControls {
        std::vector<std::pair<const char *, QLineEdit *>> texts;
        std::vector<std::pair<const char *, QCheckBox *>> checks;
        std::vector<std::pair<const char *, QSpinBox *>> spins;
    };
    StoredControls Stored();
    // An empty date field stands for date-time 0.
    static DateTime DateOf(QDate date);

    void BuildPages();
    QWidget *BuildChoosePage();
    QWidget *BuildFilesPage();
    QWidget *BuildProcessPage();
    QWidget *BuildScanningPage();
    QWidget *BuildDownloadPage();
    QWidget *BuildSelectPage();
    QWidget *BuildFolderPage();
    QWidget *BuildTextPage(QLabel &label, const char *name, const char *text);
    QWidget *AddPage(Page page, const char *titleName, const char *title, const char *topic);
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
    void RefreshProgress(const RunProgress &progress);
    void ScanEnded(const ScanOutcome &outcome);
    void ScanFinished(const ScanOutcome &outcome);
    // Without track files: the tracks of an audio CD in the scanned drive, if any.
    void ReadTracksFromDrive();
    void AskStopScan();

    // The audio disc description (DialogScannerLookup.cpp).
    CddbConnection ConnectionSettings() const;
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

    // Page 0
    QRadioButton m_volumeRadio;
    QRadioButton m_folderRadio;
    QLabel m_volumeLabel;
    QLabel m_folderLabel;
    // Page 1
    ScanFilesPage m_filesPage;
    // Page 2
    QCheckBox m_scanArchivesCheck;
    QCheckBox m_scanExecutivesCheck;
    QCheckBox m_scanHypertextCheck;
    QCheckBox m_scanAudiodiskCheck;
    QCheckBox m_scanImagesCheck;
    QCheckBox m_scanAudioCheck;
    QCheckBox m_scanAdobePDFCheck;
    QCheckBox m_scanDocumentsCheck;
    QCheckBox m_cacheImagesCheck;
    QCheckBox m_cacheAudioCheck;
    QCheckBox m_cacheTextCheck;
    QLabel m_cacheMasksLabel;
    QLineEdit m_cacheMasksEdit;
    QLabel m_cacheLimitLabel;
    QSpinBox m_cacheLimitSpin;
    QCheckBox m_cacheLimitCutCheck;
    QCheckBox m_checksumsCheck;
    // Page 3
    QLineEdit m_scanningPathEdit;
    QLabel m_elapsedLabel;
    QLineEdit m_elapsedEdit;
    QLabel m_scannedLabel;
    QLineEdit m_scannedEdit;
    QProgressBar m_progressBar;
    QCheckBox m_quickModeCheck;
    QPushButton m_minimizeButton;
    // Page 4
    QLabel m_downloadFoundLabel;
    QLabel m_downloadSettingsLabel;
    QCheckBox m_connectionDefaultCheck;
    QCheckBox m_proxyUseCheck;
    QLineEdit m_proxyNameEdit;
    QCheckBox m_loginUseCheck;
    QLineEdit m_loginNameEdit;
    QCheckBox m_passwordUseCheck;
    QLineEdit m_passwordNameEdit;
    QCheckBox m_skipDownloadCheck;
    // Page 5
    QLabel m_selectLabel;
    QTreeWidget m_albumTree;
    // Page 6
    QLabel m_captionLabel;
    QLineEdit m_captionEdit;
    Utf8LengthValidator m_captionLimit{TQORBDatabase::kNameBytes, nullptr};
    QLabel m_commentLabel;
    QPlainTextEdit m_commentEdit;
    // Pages 7 and 8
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
