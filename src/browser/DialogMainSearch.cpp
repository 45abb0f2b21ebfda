// The main window's search commands: the search wizard, the express search popup
// and the hits' way into the Search list.

#include "browser/DialogMain.h"

#include "search/IndexedSearch.h"
#include "search/gui/DialogSearch.h"
#include "shell/RunControl.h"
#include "shell/gui/CommandFailure.h"

#include <QScopeGuard>

namespace quorbis {

namespace {

const char kTagSearch[] = "{8C3E1A57-F29D-4B60-9A71-D5B28E4C03F6}";
const char kTagExpress[] = "{E47B0D92-5C18-4F3A-B6E9-21A7C8D5F034}";
const char kTagExpressRun[] = "{29F6C4B1-A83E-4D07-95C2-7E1B0F6A8D53}";

} // namespace

bool TDialogMain::SearchFolderChecked(std::int32_t &folderId)
{
    const QStandardItem *node = RequireFolder();
    if (!node)
        return false;
    folderId = node->data(FolderTreeModel::IdRole).toInt();
    return true;
}

void TDialogMain::OnFolderSearch()
{
    RunCommand(kTagSearch, [&] {
        std::int32_t folderId = 0;
        if (SearchFolderChecked(folderId))
            ShowSearchDialog(folderId, nullptr);
    });
}

void TDialogMain::OnFolderSearchExpress()
{
    RunCommand(kTagExpress, [&] {
        std::int32_t folderId = 0;
        if (!SearchFolderChecked(folderId))
            return;
        if (m_expressPopup)
            m_expressPopup->close();
        // One pixel below the bottom-left corner of the toolbar's button.
        const QWidget *button = m_toolbar.widgetForAction(Action(QStringLiteral("actFolderSearchExpress")));
        const QPoint at = button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height()))
                                                        : mapToGlobal(QPoint(0, 0));
        m_expressPopup = TDialogSearchExpress::ShowSearchExpress(at, m_searchExpress, m_toolbarPattern, this);
        connect(m_expressPopup, &TDialogSearchExpress::Started, this, [this] { OnSearchExpress(); },
                Qt::QueuedConnection);
    });
}

void TDialogMain::OnSearchExpress()
{
    RunCommand(kTagExpressRun, [&] {
        // The folder may have gone while the popup was up.
        std::int32_t folderId = 0;
        if (SearchFolderChecked(folderId))
            ShowSearchDialog(folderId, &m_searchExpress);
    });
}

void TDialogMain::ShowSearchDialog(std::int32_t folderId, const TSearchExpress *express)
{
    // The wizard opens on its data: the folder's path is read first.
    m_catalogue.Request<QString>(
        CatalogueOwner::Wait::Cursor, this,
        [folderId](TQORBDatabase &database) { return database.GetEntryPath(folderId, 0); },
        CatalogueOwner::IfDone([this, folderId, express](QString path) {
            RunCommand(kTagSearch, [&] { RunSearchWizard(folderId, path, express); });
        }));
}

void TDialogMain::RunSearchWizard(std::int32_t folderId, const QString &folderPath, const TSearchExpress *express)
{
    m_notesTabs.setCurrentWidget(m_search.parentWidget()); // the Search tab's page
    // Each new hit becomes the focused row and is scrolled into view.
    const QMetaObject::Connection follow =
        connect(&m_searchModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int, int last) {
            const QModelIndex row = m_searchModel.index(last, EntryListModel::ColName);
            m_search.selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect
                                                                | QItemSelectionModel::Rows);
            m_search.scrollTo(row);
        });
    const auto unfollow = qScopeGuard([&] { disconnect(follow); });
    TDialogSearch::ShowSearchDialog(m_catalogue, folderId, folderPath, express, m_searchModel, this);
    // The list was sorted at the end: its focused row is in view again.
    if (m_search.currentIndex().isValid())
        m_search.scrollTo(m_search.currentIndex());
}

void TDialogMain::RefreshSearchIndexLater()
{
    m_catalogue.Post(CatalogueOwner::Wait::None, this, [](TQORBDatabase &database) {
        // Quietly: a search rebuilds or walks when the index could not be made here.
        RunControl control;
        QString problem;
        RefreshSearchIndex(database, control, problem);
    });
}

} // namespace quorbis
