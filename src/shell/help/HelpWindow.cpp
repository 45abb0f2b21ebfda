#include "shell/help/HelpWindow.h"

#include "shell/gui/LanguagerForms.h"

#include <QApplication>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace quorbis {

HelpWindow::HelpWindow(QHelpEngine &engine, const QUrl &home)
    : m_engine(engine), m_home(home), m_browser(engine)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Talvern Quorbis Help"));
    resize(940, 640);

    // The engine's views become the window's children; the engine keeps their models.
    QHelpContentWidget *contents = engine.contentWidget();
    contents->setObjectName(QStringLiteral("dxtrlContents"));
    connect(contents, &QHelpContentWidget::linkActivated, this, &HelpWindow::ShowUrl);
    // The manual's chapters open once the contents are read (in the background).
    connect(engine.contentModel(), &QHelpContentModel::contentsCreated, contents, [this, contents] {
        contents->expandToDepth(0);
        SyncContents();
    });
    connect(&m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::SyncContents);
    m_tabs.setObjectName(QStringLiteral("pcHelp"));
    m_tabs.addTab(contents, QStringLiteral("Contents"));
    m_tabs.widget(ContentsPage)->setObjectName(QStringLiteral("tsContents"));
    m_tabs.addTab(BuildIndexPage(), QStringLiteral("Index"));
    m_tabs.addTab(BuildSearchPage(), QStringLiteral("Search"));

    m_splitter.addWidget(&m_tabs);
    m_splitter.addWidget(&m_browser);
    m_splitter.setStretchFactor(1, 1);
    m_splitter.setSizes({300, 640});
    auto *layout = new QVBoxLayout(this); // owned by the window
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_splitter);
    TranslateForm(*this);
}

QWidget *HelpWindow::BuildIndexPage()
{
    auto *page = new QWidget; // owned by the tab widget
    page->setObjectName(QStringLiteral("tsIndex"));
    m_indexLabel.setObjectName(QStringLiteral("lblIndex"));
    m_indexLabel.setText(QStringLiteral("&Look for"));
    m_indexLabel.setBuddy(&m_indexFilter);
    m_indexFilter.setObjectName(QStringLiteral("dxedtIndex"));
    m_indexFilter.setClearButtonEnabled(true);
    QHelpIndexWidget *index = m_engine.indexWidget();
    index->setObjectName(QStringLiteral("lstIndex"));
    connect(&m_indexFilter, &QLineEdit::textChanged, index,
            [index](const QString &text) { index->filterIndices(text); });
    connect(&m_indexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink &document) { ShowUrl(document.url); });
    connect(index, &QHelpIndexWidget::documentsActivated, this, [this](const QList<QHelpLink> &documents) {
        if (!documents.isEmpty())
            ShowUrl(documents.first().url); // one keyword on several pages: the first
    });
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(&m_indexLabel);
    layout->addWidget(&m_indexFilter);
    layout->addWidget(index);
    return page;
}

QWidget *HelpWindow::BuildSearchPage()
{
    auto *page = new QWidget; // owned by the tab widget
    page->setObjectName(QStringLiteral("tsSearch"));
    QHelpSearchEngine *search = m_engine.searchEngine();
    QHelpSearchQueryWidget *query = search->queryWidget();
    QHelpSearchResultWidget *results = search->resultWidget();
    query->setObjectName(QStringLiteral("dxedtSearch"));
    results->setObjectName(QStringLiteral("lstSearchResults"));
    connect(query, &QHelpSearchQueryWidget::search, search,
            [search, query] { search->search(query->searchInput()); });
    connect(results, &QHelpSearchResultWidget::requestShowLink, this, &HelpWindow::ShowUrl);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(query);
    layout->addWidget(results, 1);
    return page;
}

void HelpWindow::ShowPage(Page page)
{
    m_tabs.setCurrentIndex(page);
    if (m_browser.source().isEmpty())
        m_browser.setSource(m_home);
    Raise();
    switch (page) {
    case ContentsPage: m_tabs.currentWidget()->setFocus(); break;
    case IndexPage: m_indexFilter.setFocus(); break;
    case SearchPage: m_engine.searchEngine()->queryWidget()->setFocus(); break;
    }
}

void HelpWindow::ShowUrl(const QUrl &url)
{
    m_browser.setSource(url);
    Raise();
}

void HelpWindow::SyncContents()
{
    // The contents know pages, not anchors: the page's own line is marked.
    QUrl page = m_browser.source();
    page.setFragment({});
    QHelpContentWidget *contents = m_engine.contentWidget();
    const QModelIndex index = contents->indexOf(page);
    if (index.isValid())
        contents->setCurrentIndex(index);
}

void HelpWindow::PlaceOnScreen()
{
    // The screen of the window that asks (else the primary one); a window moved
    // before, still whole on a screen, stays where the user put it.
    const QWidget *asker = QApplication::activeWindow();
    const QScreen *screen = asker && asker != this ? asker->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (m_placed && area.contains(frameGeometry()))
        return;
    m_placed = true;
    resize(size().boundedTo(area.size() * 9 / 10));
    QRect placed(QPoint(), size());
    placed.moveCenter(asker && asker != this ? asker->frameGeometry().center() : area.center());
    // Pushed back inside the screen where the asker's centre would put it out.
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() - placed.height()));
    move(placed.topLeft());
}

void HelpWindow::Raise()
{
    // Over a modal dialog the help must be modal itself, or the dialog would block
    // it; it becomes a free window again when asked for from a free one.
    const QWidget *modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (modal != this && windowModality() != wanted) {
        hide(); // the modality of a shown window cannot change
        setWindowModality(wanted);
    }
    if (!isVisible())
        PlaceOnScreen();
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

} // namespace quorbis
