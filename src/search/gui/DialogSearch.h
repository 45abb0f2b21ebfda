#pragma once
// The search wizard "Search database": four pages (the name, date and size
// criteria; attachment, content, limit and accumulation; the search's progress;
// the end), its settings, and one search at a time on the open catalogue's thread.
// Hits reach the hit list as queued calls; the wizard keeps its event loop while
// the search runs and refreshes the progress every 750 ms.

#include "search/SearchCriteria.h"
#include "search/gui/DialogSearchExpress.h"
#include "search/gui/SearchAdvancedPage.h"
#include "search/gui/SearchFilesPage.h"

#include "shell/gui/JobProgress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

namespace quorbis {

class CatalogueOwner;
class SearchHitList;

class TDialogSearch : public QDialog {
    Q_OBJECT
    // The help topic of the page shown (path and anchor in the help collection).
    Q_PROPERTY(QString helpTopic READ HelpTopic)

public:
    enum Page { PageFiles = 0, PageAdvanced = 1, PageScanning = 2, PageDone = 3 };
    static constexpr int kProgressPeriodMs = 750;
    // How long a confirmed cancel waits for the search to end before the wizard
    // closes anyway (the search then ends on its own; its late hits are dropped).
    static constexpr int kStopWaitMs = 20000;

    // Searches folderId (its catalogue path folderPath, read by the caller so that
    // the wizard opens on it) of the open catalogue: with express, at once with its
    // two fields and the built-in defaults otherwise; without, from the first page
    // with the stored criteria. Hits go to results. True when the wizard ended with OK.
    static bool ShowSearchDialog(CatalogueOwner &catalogue, std::int32_t folderId, const QString &folderPath,
                                 const TSearchExpress *express, SearchHitList &results,
                                 QWidget *parent);

    TDialogSearch(CatalogueOwner &catalogue, std::int32_t folderId, const QString &folderPath,
                  const TSearchExpress *express, SearchHitList &results, QWidget *parent = nullptr);
    ~TDialogSearch() override;
    TDialogSearch(const TDialogSearch &) = delete;
    TDialogSearch &operator=(const TDialogSearch &) = delete;

    void ShowPage(int page);
    // "Look in": every catalogue of the library rather than the selected folder.
    bool LooksInLibrary() const { return m_lookInLibrary.isChecked(); }
    int CurrentPage() const { return m_page; }
    bool IsRunning() const { return m_job.Running(); }
    QString HelpTopic() const;

    // The criteria as the fields hold them, and back.
    SearchCriteria Criteria() const;
    void SetCriteria(const SearchCriteria &criteria);
    // The "Search" settings: values present replace the fields' contents; all are
    // written when a search starts from the wizard. A failure ends the pass quietly.
    void LoadSettings();
    void SaveSettings() const;

    // Escape, the title bar's close button: as Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Run;

    void BuildPages();
    void FillChoices();
    void OnNext();
    void OnBack();
    void RunSearch();
    // The search of the folder, or of the library's catalogues (the open one through
    // the owner's own attachment), on the catalogue's thread.
    void PostFolderSearch(const SearchCriteria &criteria);
    void PostLibrarySearch(const SearchCriteria &criteria);
    std::uint32_t FoundSoFar() const;
    void ShowProgress(const RunProgress &progress);
    void HitArrived(FilePtr hit, const QString &folder, const QString &catalogue);
    void SearchEnded(bool stopped);
    void Finish(bool stopped);
    // The line naming the criteria set beyond the masks, from the fields as they are.
    void RefreshSummary();
    void ResetFilters();
    void WatchFieldsForSummary();
    // The Done page's counts: the hits, and whether the files limit ended the search.
    void ShowCounts(std::uint32_t found, bool limitReached);

    CatalogueOwner &m_catalogue;
    const std::int32_t m_folderId;
    std::optional<TSearchExpress> m_express;
    SearchHitList &m_results;
    int m_page = PageFiles;
    bool m_started = false;
    bool m_limitReached = false; // the files limit ended the search
    JobProgress m_job;
    std::shared_ptr<Run> m_run;

    QStackedWidget m_pages;
    QGroupBox m_filesPage;
    SearchFilesPage m_files;
    QLabel m_lookInLabel;
    QRadioButton m_lookInFolder;
    QRadioButton m_lookInLibrary;
    QLabel m_summaryLabel;
    QPushButton m_resetButton;

    QGroupBox m_advancedPage;
    SearchAdvancedPage m_advanced;

    QGroupBox m_scanningPage;
    QLineEdit m_pathEdit;
    QLabel m_elapsedLabel;
    QLineEdit m_elapsedEdit;
    QLabel m_scannedLabel;
    QLineEdit m_scannedEdit;
    QLabel m_foundLabel;
    QLineEdit m_foundEdit;
    QPushButton m_minimizeButton;

    QGroupBox m_donePage;
    QLabel m_doneLabel;
    QLabel m_countsLabel;

    QPushButton m_backButton;
    QPushButton m_nextButton;
    QPushButton m_okButton;
    QPushButton m_cancelButton;
};

} // namespace quorbis
