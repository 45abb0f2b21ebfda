#pragma once
// The main window's panels as the tests reach them: by their object names, as the
// window's form names them, and through the views' own models.

#include "browser/FilesListModel.h"
#include "browser/FolderTreeModel.h"
#include "browser/ImagesModel.h"
#include "browser/PreviewTreeView.h"
#include "browser/SearchHitsModel.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <stdexcept>
#include <string>

namespace quorbis {

// The child of parent with that class and object name. A missing one throws: the
// test stops there and GoogleTest reports it with the name.
template <class Object>
Object &FindChild(const QObject &parent, const QString &name)
{
    auto *child = parent.findChild<Object *>(name);
    if (!child)
        throw std::runtime_error("no " + std::string(Object::staticMetaObject.className()) + " named "
                                 + name.toStdString());
    return *child;
}

template <class Object>
Object &FindChild(const QObject &parent, const char *name)
{
    return FindChild<Object>(parent, QString::fromLatin1(name));
}

// The model a view shows, of the class the test expects.
template <class Model>
Model &ModelOf(const QAbstractItemView &view)
{
    auto *model = qobject_cast<Model *>(view.model());
    if (!model)
        throw std::runtime_error(view.objectName().toStdString() + " shows no " + Model::staticMetaObject.className());
    return *model;
}

inline QTreeView &FolderView(const QWidget &window) { return FindChild<QTreeView>(window, "dxtrlFolders"); }
inline FolderTreeModel &FolderModel(const QWidget &window) { return ModelOf<FolderTreeModel>(FolderView(window)); }
inline PreviewTreeView &FilesView(const QWidget &window) { return FindChild<PreviewTreeView>(window, "dxtrlFiles"); }
inline FilesListModel &FilesModel(const QWidget &window) { return ModelOf<FilesListModel>(FilesView(window)); }
inline QListView &ImagesView(const QWidget &window) { return FindChild<QListView>(window, "lvFolderImages"); }
inline ImagesModel &ImageItems(const QWidget &window) { return ModelOf<ImagesModel>(ImagesView(window)); }
inline PreviewTreeView &SearchView(const QWidget &window) { return FindChild<PreviewTreeView>(window, "dxtrlSearch"); }
inline SearchHitsModel &SearchModel(const QWidget &window) { return ModelOf<SearchHitsModel>(SearchView(window)); }
inline QTreeView &PropertiesView(const QWidget &window) { return FindChild<QTreeView>(window, "dxtrlProperties"); }
inline QStandardItemModel &PropertiesModel(const QWidget &window)
{
    return ModelOf<QStandardItemModel>(PropertiesView(window));
}
inline QPlainTextEdit &CommentMemo(const QWidget &window) { return FindChild<QPlainTextEdit>(window, "dxmemFileComment"); }
inline QPlainTextEdit &TextMemo(const QWidget &window) { return FindChild<QPlainTextEdit>(window, "dxmemFileText"); }
inline QTabWidget &FilesTabs(const QWidget &window) { return FindChild<QTabWidget>(window, "pcFiles"); }
inline QTabWidget &NotesTabs(const QWidget &window) { return FindChild<QTabWidget>(window, "pcNotes"); }
inline QTreeView &BookmarksView(const QWidget &window) { return FindChild<QTreeView>(window, "dxtrlBookmarks"); }
// The Database menu's submenu (the menu has no parent of its own).
inline QMenu &RecentMenu(const QWidget &window)
{
    for (const QAction *item : FindChild<QMenu>(window, "miDatabase").actions())
        if (item->menu() && item->menu()->objectName() == QLatin1String("miDatabaseRecent"))
            return *item->menu();
    throw std::runtime_error("no Recent submenu in the Database menu");
}
inline QMenu &FilesPopup(const QWidget &window) { return FindChild<QMenu>(window, "mnuFiles"); }
// The catalogue path of the selected folder, as the status bar shows it.
inline QString StatusPath(const QWidget &window) { return FindChild<QLabel>(window, "sbarStatusPath").text(); }
// The pop-up menu's own item for an action ("actFolderAdd"), or its "miFilesColumns".
inline QAction &PopupItem(const QWidget &window, const char *name)
{
    const QString item = QString::fromLatin1(name);
    return FindChild<QAction>(FilesPopup(window), item.startsWith(QLatin1String("act")) ? item + QStringLiteral("Item") : item);
}
// True when the content tab of page shows its "has content" image.
inline bool ContentTabFull(const QWidget &page) { return page.property("hasContent").toBool(); }

} // namespace quorbis
