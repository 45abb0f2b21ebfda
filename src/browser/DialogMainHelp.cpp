// The main window's Help menu: contents, index and search of the help viewer; F1
// anywhere in the window shows the introduction (the window's own topic).

#include "browser/DialogMain.h"

#include "shell/gui/CommandFailure.h"
#include "shell/help/THelpViewer.h"

namespace quorbis {

namespace {

const char kTagHelp[] = "{5F0B8D3A-C7E2-4916-A84D-E1B3926C7F05}";

// The application's help command; nothing when the program runs without help.
void IssueHelpCommand(int command)
{
    RunCommand(kTagHelp, [command] {
        if (THelpViewer *viewer = THelpViewer::Current())
            viewer->HelpHandler(command, 0);
    });
}

} // namespace

void TDialogMain::ConnectHelpActions()
{
    setProperty("helpTopic", QStringLiteral("Global/Introduction.html"));
    const std::pair<const char *, int> commands[] = {{"actHelpContent", THelpViewer::CommandContents},
                                                     {"actHelpIndex", THelpViewer::CommandKey},
                                                     {"actHelpSearch", THelpViewer::CommandFinder}};
    for (const auto &[name, command] : commands)
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this,
                [command] { IssueHelpCommand(command); });
}

} // namespace quorbis
