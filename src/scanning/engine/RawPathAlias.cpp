/*
 * Keeps at most one symbolic link per object, made only when the text path does not encode back to
 * the raw bytes.
 */
#include "scanning/engine/RawPathAlias.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace quorbis {

RawPathAlias::~RawPathAlias()
{
    RemoveLink();
}

void RawPathAlias::RemoveLink()
{
    if (!m_link.isEmpty())
        ::unlink(m_link.constData());
    m_link.clear();
}

QString RawPathAlias::PathFor(const QString &path, const QByteArray &rawPath, const QString &name)
{
    // Two files can share a readable name, and symlink fails on an existing one, so the old link
    // goes first.
    RemoveLink();
    // A raw byte FF decodes to U+FFFD, which encodes as EF BF BD: the two differ.
    if (QFile::encodeName(path) == rawPath)
        return path;
    if (!m_folder)
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qrb-names-XXXXXX"));
    if (!m_folder->isValid())
        return path;
    const QString alias = m_folder->filePath(name);
    const QByteArray link = QFile::encodeName(alias);
    // A relative target would be taken from the link's own folder.
    const QByteArray target =
        rawPath.startsWith('/') ? rawPath : QFile::encodeName(QDir::currentPath()) + '/' + rawPath;
    if (::symlink(target.constData(), link.constData()) != 0)
        return path;
    // Recorded only on success, so RemoveLink unlinks only what was made here.
    m_link = link;
    return alias;
}

} // namespace quorbis
