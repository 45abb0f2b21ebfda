#pragma once
// A catalogue on a database server, named as the engine names it:
// "host[/port]:path-or-alias" ("nas:/srv/catalogues/music.qrb", "localhost/3051:music",
// "[::1]/3051:music"). Anything else, and any name a local file has, is a local file.

#include <QString>
#include <optional>

namespace quorbis {

class CatalogueAddress {
public:
    // The parts of a remote name; nothing when name is no remote name at all. A
    // one-letter host ("C:/x") and a host holding a slash ("dir/a:b") are taken for
    // local paths, as is any name a local file or folder has.
    static std::optional<CatalogueAddress> Parse(const QString &name);
    // True when name is a server address rather than a local file.
    static bool IsServerName(const QString &name) { return Parse(name).has_value(); }
    // The address of path on host (port 0: the server's default port).
    static CatalogueAddress Make(const QString &host, int port, const QString &path);

    QString Host() const { return m_host; }
    int Port() const { return m_port; } // 0: the default
    QString Path() const { return m_path; }
    // "host" or "host/port": what a login is kept under.
    QString Server() const;
    // The name the engine attaches: "host[/port]:path".
    QString Name() const;

private:
    QString m_host;
    int m_port = 0;
    QString m_path;
};

} // namespace quorbis
