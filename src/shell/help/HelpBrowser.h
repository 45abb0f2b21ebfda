#pragma once
// The page pane of the help window: reads pages and pictures from the help
// collection; links into the help stay here, others open in the desktop's programs.

#include <QTextBrowser>

class QHelpEngineCore;

namespace quorbis {

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    HelpBrowser(QHelpEngineCore &engine, QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;

private:
    void OnAnchorClicked(const QUrl &link);

    QHelpEngineCore &m_engine;
};

} // namespace quorbis
