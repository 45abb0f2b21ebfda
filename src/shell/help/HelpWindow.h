#pragma once
// The help window: contents, index and search at the left, the page at the right.
// It belongs to no program window, so it stays open beside modal dialogs.

#include "shell/help/HelpBrowser.h"

#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QUrl>
#include <QWidget>

class QHelpEngine;

namespace quorbis {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    enum Page { ContentsPage, IndexPage, SearchPage };

    // engine: the current language's help, which outlives the window; home: the
    // page the contents open with.
    HelpWindow(QHelpEngine &engine, const QUrl &home);

    // Shows the window in front with the given tab; the contents also go home when
    // nothing is shown yet.
    void ShowPage(Page page);
    // Shows the window in front with url's page (and anchor).
    void ShowUrl(const QUrl &url);

    QTabWidget &Tabs() { return m_tabs; }
    HelpBrowser &Browser() { return m_browser; }
    QLineEdit &IndexFilter() { return m_indexFilter; }
    QHelpEngine &Engine() { return m_engine; }

private:
    QWidget *BuildIndexPage();
    QWidget *BuildSearchPage();
    void Raise();
    // Sized to fit and centred on the asking window's screen, the first time and
    // whenever it would no longer lie whole on it.
    void PlaceOnScreen();
    // Marks the shown page in the contents.
    void SyncContents();

    QHelpEngine &m_engine;
    QUrl m_home;
    QSplitter m_splitter;
    QTabWidget m_tabs;
    QLabel m_indexLabel;
    QLineEdit m_indexFilter;
    HelpBrowser m_browser;
    bool m_placed = false;
};

} // namespace quorbis
