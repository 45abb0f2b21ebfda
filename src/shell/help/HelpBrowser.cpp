/*
 * Serves qthelp addresses from the help engine: a click on such a link sets the source, and the
 * base class then calls loadResource for the page and its pictures.
 */
#include "shell/help/HelpBrowser.h"

#include <QDesktopServices>
#include <QHelpEngineCore>

namespace quorbis {

namespace {

const QString kHelpScheme = QStringLiteral("qthelp");

} // namespace

HelpBrowser::HelpBrowser(QHelpEngineCore &engine, QWidget *parent) : QTextBrowser(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("brwTopic"));
    setOpenLinks(false); // help links are resolved here, the rest go to the desktop
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::OnAnchorClicked);
}

QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    // A relative name is resolved against the shown page first, because the scheme test and the
    // engine both need the full address.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() == kHelpScheme)
        return m_engine.fileData(url);
    return QTextBrowser::loadResource(type, url);
}

void HelpBrowser::OnAnchorClicked(const QUrl &link)
{
    const QUrl url = link.isRelative() ? source().resolved(link) : link;
    if (url.scheme() == kHelpScheme)
        setSource(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace quorbis
