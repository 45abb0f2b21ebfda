#include "catalogue/CatalogueAddress.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace quorbis {

namespace {

constexpr int kMaxPort = 65535;

// A host name, an IPv4 address or a bracketed IPv6 address; no blanks, slashes or
// colons outside the brackets.
bool IsHostName(const QString &host)
{
    static const QRegularExpression name(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9][A-Za-z0-9._-]*)$"));
    return host.size() > 1 && name.match(host).hasMatch();
}

} // namespace

std::optional<CatalogueAddress> CatalogueAddress::Parse(const QString &name)
{
    // The host part ends at the first colon after a closing bracket, if any.
    const qsizetype bracket = name.startsWith(QLatin1Char('[')) ? name.indexOf(QLatin1Char(']')) : 0;
    if (bracket < 0)
        return std::nullopt;
    const qsizetype colon = name.indexOf(QLatin1Char(':'), bracket);
    if (colon <= 0 || colon + 1 >= name.size())
        return std::nullopt;
    QString host = name.left(colon);
    int port = 0;
    const qsizetype slash = host.indexOf(QLatin1Char('/'), bracket);
    if (slash >= 0) {
        bool ok = false;
        port = host.mid(slash + 1).toInt(&ok);
        if (!ok || port <= 0 || port > kMaxPort)
            return std::nullopt;
        host.truncate(slash);
    }
    if (!IsHostName(host))
        return std::nullopt;
    // A local file of that name wins: "notes:2024.qrb" in the current folder.
    if (QFileInfo::exists(name))
        return std::nullopt;
    return Make(host, port, name.mid(colon + 1));
}

CatalogueAddress CatalogueAddress::Make(const QString &host, int port, const QString &path)
{
    CatalogueAddress address;
    address.m_host = host;
    address.m_port = port;
    address.m_path = path;
    return address;
}

QString CatalogueAddress::Server() const
{
    return m_port == 0 ? m_host : QStringLiteral("%1/%2").arg(m_host).arg(m_port);
}

QString CatalogueAddress::Name() const
{
    return Server() + QLatin1Char(':') + m_path;
}

} // namespace quorbis
