/*
 * Turns help requests into a page shown in one help window. An event filter on the application
 * finds a topic path for the key or button, TopicContext exchanges it for a number, and
 * HelpHandler turns the number back into the path and shows its page. Engine and window are made
 * on the first request and kept until the language's help file changes; then both are dropped and
 * built again, so a pointer from Window() must not be kept across requests.
 */
#include "shell/help/THelpViewer.h"

#include "shell/AppPaths.h"
#include "shell/ErrorReport.h"
#include "shell/Languager.h"
#include "shell/help/HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEngine>
#include <QHelpSearchEngine>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

namespace quorbis {

namespace {

const char kTagHelpHandler[] = "{3C9E7A15-D2B8-4F46-A01E-6B5D8C2F7A93}";
const char kTagPrepare[] = "{A8F2D46B-91C3-4E7A-B5D0-2C7E9F13A864}";

// Every page of the manual lives below this address in both languages' files.
const QString kHelpRoot = QStringLiteral("qthelp://talvern.quorbis.help/doc/");
const QString kHomePath = QStringLiteral("Global/Introduction.html");
const char kTopicProperty[] = "helpTopic";

THelpViewer *current = nullptr;

// The user's collection of one help file, the file registered afresh (so a newer
// help file is always the one shown); null when the file cannot be used. The
// collection lives in the writable folder because Qt Help keeps its search index
// beside it.
std::unique_ptr<QHelpEngine> OpenCollection(const QString &helpFile)
{
    if (!QFileInfo::exists(helpFile))
        return nullptr;
    const QString folder = AppPaths::WritableFolder() + QStringLiteral("/help");
    QDir().mkpath(folder);
    auto engine = std::make_unique<QHelpEngine>(
        folder + QLatin1Char('/') + QFileInfo(helpFile).completeBaseName() + QStringLiteral(".qhc"));
    // Registering and unregistering below write to the collection, so it has to be writable before
    // setupData opens it.
    engine->setReadOnly(false);
    if (!engine->setupData())
        return nullptr;
    for (const QString &name : engine->registeredDocumentations())
        engine->unregisterDocumentation(name);
    if (!engine->registerDocumentation(helpFile))
        return nullptr;
    engine->searchEngine()->scheduleIndexDocumentation();
    return engine;
}

} // namespace

THelpViewer::THelpViewer()
{
    current = this;
    // The application object must exist before the viewer and outlive it, since the destructor
    // takes the filter off again.
    qApp->installEventFilter(this);
}

THelpViewer::~THelpViewer()
{
    qApp->removeEventFilter(this);
    // Cleared only by the viewer it points to, so that a later one stays current when an earlier
    // one goes.
    if (current == this)
        current = nullptr;
}

THelpViewer *THelpViewer::Current()
{
    return current;
}

// Numbers are positions plus one: the first path gets 1, the second 2, and asking for the first
// again in other letter case gives 1. Entries are never removed or reordered, so a number stays
// valid for the viewer's life.
int THelpViewer::TopicContext(const QString &path)
{
    for (int i = 0; i < m_topics.size(); ++i) {
        if (m_topics.at(i).compare(path, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    m_topics << path;
    return static_cast<int>(m_topics.size());
}

QUrl THelpViewer::TopicUrl(const QString &path) const
{
    if (path.contains(QLatin1String("://")))
        return QUrl(path);
    return QUrl(kHelpRoot + path);
}

void THelpViewer::ShowContents()
{
    if (HelpWindow *window = PrepareWindow())
        window->ShowPage(HelpWindow::ContentsPage);
}

void THelpViewer::ShowIndex()
{
    if (HelpWindow *window = PrepareWindow())
        window->ShowPage(HelpWindow::IndexPage);
}

void THelpViewer::ShowSearch()
{
    if (HelpWindow *window = PrepareWindow())
        window->ShowPage(HelpWindow::SearchPage);
}

void THelpViewer::ShowTopic(const QString &path)
{
    if (HelpWindow *window = PrepareWindow())
        window->ShowUrl(TopicUrl(path));
}

bool THelpViewer::HelpHandler(int command, int data)
{
    Guarded(kTagHelpHandler, [&] {
        switch (command) {
        case CommandContext:
        case CommandContextPopup:
            ShowContents();
            // With three topics, 3 shows the entry at index 2, while 0 and 4 stay on the contents.
            if (data >= 1 && data <= TopicCount())
                ShowTopic(m_topics.at(data - 1));
            break;
        case CommandContents: ShowContents(); break;
        case CommandFinder: ShowSearch(); break;
        case CommandKey:
        case CommandPartialKey:
        case CommandMultiKey: ShowIndex(); break;
        default: break;
        }
    });
    return true;
}

QByteArray THelpViewer::PageData(const QUrl &url)
{
    if (!PrepareEngine())
        return {};
    QUrl page = url;
    // An anchor is a place inside a page, not a file of its own, so it is dropped before the
    // lookup.
    page.setFragment({});
    return m_engine->fileData(page);
}

QString THelpViewer::TopicOf(const QObject *widget)
{
    // The walk starts at the widget itself and goes on past window borders, so a dialog without a
    // topic takes that of its parent. A null widget gives an empty string.
    for (const QObject *at = widget; at; at = at->parent()) {
        const QString topic = at->property(kTopicProperty).toString();
        if (!topic.isEmpty())
            return topic;
    }
    return {};
}

bool THelpViewer::eventFilter(QObject *watched, QEvent *event)
{
    // F1: the topic of the focused control or the nearest one up that names one.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // An application filter sees a key first at the native window object and then at the
        // widget; passing over the non-widget keeps one press from being handled twice. Shift+F1
        // and other combinations go on to the widget.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        const QWidget *focus = QApplication::focusWidget();
        const QString topic = TopicOf(focus ? focus : watched);
        if (topic.isEmpty())
            return false;
        HelpHandler(CommandContext, TopicContext(topic));
        return true;
    }
    // The title bar's "?" button: the active window's own topic, never a page's.
    if (event->type() == QEvent::EnterWhatsThisMode && watched == qApp) {
        const QString topic = TopicOf(QApplication::activeWindow());
        if (topic.isEmpty())
            return false;
        HelpHandler(CommandContext, TopicContext(topic));
        return true;
    }
    return false;
}

bool THelpViewer::PrepareEngine()
{
    const QString helpFile = TLanguager::Instance().HelpFile();
    if (m_engine && helpFile == m_helpFile)
        return true;
    return Guarded(kTagPrepare, [&] {
        // The window refers to the engine and shows its views, so it must go first. If opening
        // then fails, all three members stay empty and the next request tries again.
        m_window.reset();
        m_engine.reset();
        m_helpFile.clear();
        auto engine = OpenCollection(helpFile);
        if (!engine) {
            QMessageBox::warning(nullptr, QStringLiteral("Talvern Quorbis"),
                                 TLanguager::Instance().GetText(QStringLiteral("msgErrHelpMissing"))
                                     .arg(QDir::toNativeSeparators(helpFile)));
            return false;
        }
        m_engine = std::move(engine);
        m_helpFile = helpFile;
        return true;
    });
}

HelpWindow *THelpViewer::PrepareWindow()
{
    if (!PrepareEngine())
        return nullptr;
    // Null on the first request and after PrepareEngine has changed engines, so the window always
    // belongs to the present engine.
    if (!m_window)
        m_window = std::make_unique<HelpWindow>(*m_engine, TopicUrl(kHomePath));
    return m_window.get();
}

} // namespace quorbis
