#pragma once
// The program's help: one Qt Help collection per language (QuorbisEng.qch,
// QuorbisRus.qch, as the language manager chooses) shown in one help window with
// contents, index, full-text search and the topic page.
//
// Windows do not know help numbers: each names its topic by a path inside the help
// ("Folders/Add.html#Choose") in its "helpTopic" property and gets a context number
// for it here. Numbers are handed out in the order paths are first registered during
// the run (never stored). Every help request of the program ends in HelpHandler:
// F1 (the topic of the nearest widget up from the focus that names one), the
// title bar's "?" button (the active window's own topic) and the Help menu.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QHelpEngine;

namespace quorbis {

class HelpWindow;

class THelpViewer : public QObject {
    Q_OBJECT
public:
    // The application's help commands (the values the old help engine used).
    enum Command {
        CommandContext = 1,
        CommandContents = 3,
        CommandContextPopup = 8,
        CommandFinder = 11,
        CommandKey = 257,
        CommandPartialKey = 261,
        CommandMultiKey = 513,
    };

    // The one viewer of the program; installs the application-wide help keys.
    THelpViewer();
    ~THelpViewer() override;
    // The viewer in use, or null (before it is created and after it is gone).
    static THelpViewer *Current();

    // The context number of a path (case is ignored); an unknown path is appended.
    int TopicContext(const QString &path);
    int TopicCount() const { return static_cast<int>(m_topics.size()); }

    void ShowContents();
    void ShowIndex();
    void ShowSearch();
    // A registered topic: the contents, then the topic's page. Context numbers out
    // of range show the contents only. Always true: no other help engine is asked.
    bool HelpHandler(int command, int data);

    // The page address of a topic path (one holding "://" is taken as it stands).
    QUrl TopicUrl(const QString &path) const;
    // The page's bytes from the current language's collection; empty when missing.
    QByteArray PageData(const QUrl &url);
    // The help window, once a help command has shown it (null before).
    HelpWindow *Window() const { return m_window.get(); }
    // The help topic of widget or the nearest ancestor that names one ("" for none).
    static QString TopicOf(const QObject *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The engine of the current language's help file, set up again after a switch;
    // false (and the user told) when the help file is missing.
    bool PrepareEngine();
    HelpWindow *PrepareWindow();
    void ShowTopic(const QString &path);

    QStringList m_topics;
    QString m_helpFile; // the help file the engine was set up for
    // The window goes before the engine: its views show the engine's models.
    std::unique_ptr<QHelpEngine> m_engine;
    std::unique_ptr<HelpWindow> m_window;
};

} // namespace quorbis
