#include "cli/CliPathArgument.h"

#include "shell/ErrorReport.h"

#include <QStringDecoder>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbis {

namespace {

// Descriptor path -> the bytes it stands for. Filled by main before any other
// thread starts and only read afterwards.
std::map<QString, QByteArray> &Aliases()
{
    static std::map<QString, QByteArray> aliases;
    return aliases;
}

bool IsValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// "/proc/self/fd/N" of a descriptor on path (O_PATH: no permission needed beyond
// reaching it), "" when it reaches nothing.
QString DescriptorPath(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return {};
    const QString alias = QStringLiteral("/proc/self/fd/%1").arg(fd);
    Aliases().emplace(alias, path);
    return alias; // open for the program's life: the path stays valid as long
}

} // namespace

QString ArgumentText(const QByteArray &argument)
{
    if (IsValidUtf8(argument))
        return QString::fromUtf8(argument);
    // The folder through a descriptor and the name as text, so that the name is
    // what a program taking it apart sees (info's record, a new file made there).
    const qsizetype slash = argument.lastIndexOf('/');
    const QByteArray name = argument.mid(slash + 1);
    if (slash >= 0 && !name.isEmpty() && IsValidUtf8(name)) {
        const QString folder = DescriptorPath(slash == 0 ? QByteArray("/") : argument.left(slash));
        if (!folder.isEmpty())
            return folder + QLatin1Char('/') + QString::fromUtf8(name);
    }
    // A name that is not UTF-8 itself: the file or folder through a descriptor.
    const QString whole = DescriptorPath(argument);
    if (!whole.isEmpty())
        return whole;
    // Nothing there yet (a file to make): readable, with its bytes kept for a writer
    // that makes it under them.
    const QString readable = QString::fromUtf8(argument);
    Aliases().emplace(readable, argument);
    return readable;
}

QByteArray OriginalPathBytes(const QString &path)
{
    for (const auto &[alias, bytes] : Aliases()) {
        if (path == alias)
            return bytes;
        if (path.startsWith(alias + QLatin1Char('/')))
            return bytes + path.mid(alias.size()).toUtf8();
    }
    return path.toUtf8();
}

QString ReadablePath(const QString &path)
{
    return Aliases().empty() ? path : QString::fromUtf8(OriginalPathBytes(path));
}

void CheckEngineCanName(const QString &catalogue)
{
    if (!IsValidUtf8(OriginalPathBytes(catalogue)))
        throw QrbError(QStringLiteral("the database engine cannot open a catalogue whose path is not valid UTF-8; "
                                      "rename its folder or the file: %1")
                           .arg(ReadablePath(catalogue)));
}

QString WithReadablePaths(QString text)
{
    // The longest first: /proc/self/fd/12 before /proc/self/fd/1.
    for (auto it = Aliases().rbegin(); it != Aliases().rend(); ++it)
        text.replace(it->first, QString::fromUtf8(it->second));
    return text;
}

} // namespace quorbis
