#pragma once
// A path the extractors can open for a file whose on-disk path is not valid UTF-8.
// They take paths as QString, which QFile encodes as UTF-8, so the readable form of
// such a path (invalid bytes as U+FFFD) names no file. The alias is a symbolic link
// in a private temporary folder that carries the file's readable name (extension
// gates and masks see what they would see) and points at the raw on-disk bytes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace quorbis {

class RawPathAlias {
public:
    RawPathAlias() = default;
    ~RawPathAlias(); // removes the link and the folder
    RawPathAlias(const RawPathAlias &) = delete;
    RawPathAlias &operator=(const RawPathAlias &) = delete;

    // The path to give the chain for the file rawPath with the readable name: path
    // itself when it names the file, else a link that lives until the next call.
    // When no link can be made, path (the extractors then find no file, quietly).
    QString PathFor(const QString &path, const QByteArray &rawPath, const QString &name);

private:
    void RemoveLink();

    std::unique_ptr<QTemporaryDir> m_folder; // made at the first alias
    QByteArray m_link;
};

} // namespace quorbis
