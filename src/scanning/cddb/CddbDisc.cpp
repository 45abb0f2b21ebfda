/*
 * Builds the CDDB commands from a track table and takes the replies apart. The matches CddbMatches
 * finds in a query reply supply the category and identifier for CddbReadCommand, and
 * WriteCddbAlbum looks up the read reply's values through CddbValue. The identifier, the disc
 * length and the title numbers rely on the table being in disc order, so an unordered table has to
 * go through SortTracks first. Starts and lengths are in CD frames, 75 to the second.
 */
#include "scanning/cddb/CddbDisc.h"

#include "catalogue/QORBDatabase.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace quorbis {

namespace {

constexpr int kFramesPerSecond = 75;
constexpr qsizetype kReplyLimit = 65535;

// 137 gives 1 + 3 + 7 = 11; zero or a negative value gives 0.
int DigitSum(int value)
{
    int sum = 0;
    for (; value > 0; value /= 10)
        sum += value % 10;
    return sum;
}

QString Hello(const QString &helloHost, int level)
{
    return QStringLiteral("&hello=guest+") + helloHost + QStringLiteral("+Quorbis+1.0&proto=") + QString::number(level);
}

std::size_t Index(int i)
{
    return static_cast<std::size_t>(i);
}

void AddValue(TQORBFile &file, const QString &name, const QString &reply, const QString &key)
{
    const QString value = CddbValue(reply, key);
    if (!value.isEmpty())
        file.AddProperty(name, value);
}

} // namespace

void SortTracks(ScanTracks &tracks)
{
    // Start, Length and Entry are parallel arrays; gathering them into rows lets one sort keep the
    // values of a track together.
    struct Track {
        std::int32_t start, length, entry;
    };
    std::vector<Track> sorted;
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(tracks.Count, 0)); ++i)
        sorted.push_back({tracks.Start[i], tracks.Length[i], tracks.Entry[i]});
    // Stable, so tracks with the same start keep their order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Track &a, const Track &b) { return a.start < b.start; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        tracks.Start[i] = sorted[i].start;
        tracks.Length[i] = sorted[i].length;
        tracks.Entry[i] = sorted[i].entry;
    }
}

QString CddbDiscId(const ScanTracks &tracks)
{
    const int n = tracks.Count;
    if (n <= 0)
        return QStringLiteral("00000000");
    int checksum = 0;
    // Starts of 150 and 15 150 frames are seconds 2 and 202, so the checksum is 2 + 4 = 6.
    for (int i = 0; i < n; ++i)
        checksum += DigitSum(tracks.Start[Index(i)] / kFramesPerSecond);
    const int last = n - 1;
    // The playing time runs from the first track's start to the last one's end. With a last length
    // of 7500 it is (15150 + 7500 - 150 + 1) / 75 = 300.
    const int seconds =
        (tracks.Start[Index(last)] + tracks.Length[Index(last)] - tracks.Start[0] + 1) / kFramesPerSecond;
    // Checksum in the top byte, seconds in the middle 16 bits, track count in the lowest byte. The
    // example gives 06, 012c and 02, so "06012c02"; the padding keeps the leading zero.
    const quint32 id = (static_cast<quint32>(checksum % 255) << 24) | (static_cast<quint32>(seconds & 0xFFFF) << 8)
                       | static_cast<quint32>(n & 0xFF);
    return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0'));
}

int CddbDiscLength(const ScanTracks &tracks)
{
    if (tracks.Count <= 0)
        return 0;
    const std::size_t last = Index(tracks.Count - 1);
    // Counted from frame 0, not from the first track as in the identifier: the same disc gives
    // (15150 + 7500 + 1) / 75 = 302, not 300.
    return (tracks.Start[last] + tracks.Length[last] + 1) / kFramesPerSecond;
}

QString CddbQueryCommand(const ScanTracks &tracks, const QString &helloHost, int level)
{
    QString command = QStringLiteral("cmd=cddb+query+") + CddbDiscId(tracks) + QLatin1Char('+')
                      + QString::number(tracks.Count);
    // The starts go out in frames, the length after them in seconds: "06012c02+2+150+15150+302"
    // for the example.
    for (int i = 0; i < tracks.Count; ++i)
        command += QLatin1Char('+') + QString::number(tracks.Start[Index(i)]);
    return command + QLatin1Char('+') + QString::number(CddbDiscLength(tracks)) + Hello(helloHost, level);
}

QString CddbReadCommand(const QString &category, const QString &id, const QString &helloHost, int level)
{
    return QStringLiteral("cmd=cddb+read+") + category + QLatin1Char('+') + id + Hello(helloHost, level);
}

std::vector<CddbMatch> CddbMatches(const QString &reply)
{
    // A match needs a word, eight characters of the identifier and a title in a row. In "200 rock
    // 06012c02 Title" the status code is passed over, because "rock" and not an identifier follows
    // it, and the category is "rock".
    static const QRegularExpression pattern(QStringLiteral("(?im)(\\w+?) ([0-9,A-F]{8}) (.+?)$"));
    std::vector<CddbMatch> matches;
    auto it = pattern.globalMatch(reply);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        matches.push_back({match.captured(1).trimmed(), match.captured(2).trimmed(), match.captured(3).trimmed()});
    }
    return matches;
}

QString CddbValue(const QString &reply, const QString &key)
{
    const QStringList lines = reply.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        // Only the first "=" divides the line, so "DTITLE=A=B" gives "A=B".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0 && line.left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

QString CddbReplyText(const QByteArray &body, int level)
{
    QByteArray text = body.left(kReplyLimit);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return level >= 6 ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

void WriteCddbAlbum(TQORBDatabase &database, std::int32_t rootId, const ScanTracks &tracks, const QString &reply)
{
    if (reply.isEmpty())
        return;
    const FilePtr root = TQORBFile::Acquire(rootId);
    // The values are added between reading and writing the notes; when the root's notes cannot be
    // read, the tracks still get their turn.
    if (database.ReadNotes(*root)) {
        AddValue(*root, QStringLiteral("CDDB Title"), reply, QStringLiteral("DTITLE"));
        AddValue(*root, QStringLiteral("CDDB Year"), reply, QStringLiteral("DYEAR"));
        AddValue(*root, QStringLiteral("CDDB Genre"), reply, QStringLiteral("DGENRE"));
        AddValue(*root, QStringLiteral("CDDB Extra"), reply, QStringLiteral("EXTD"));
        database.WriteNotes(*root);
    }
    for (int i = 0; i < tracks.Count; ++i) {
        const FilePtr track = TQORBFile::Acquire(tracks.Entry[Index(i)]);
        if (!database.ReadNotes(*track))
            continue;
        // Reply keys count from 0: the third track takes TTITLE2 and EXTT2.
        AddValue(*track, QStringLiteral("CDDB Title"), reply, QStringLiteral("TTITLE") + QString::number(i));
        AddValue(*track, QStringLiteral("CDDB Extra"), reply, QStringLiteral("EXTT") + QString::number(i));
        database.WriteNotes(*track);
    }
}

} // namespace quorbis
