#pragma once
// The CDDB side of an audio disc: its identifier and length from the track table,
// the query and read commands, and what a reply holds (the matches of a query, the
// value of a key in a read reply).

#include "scanning/engine/VolumeScan.h"

#include <QString>
#include <vector>

namespace quorbis {

// One album a query found.
struct CddbMatch {
    QString Category;
    QString Id;
    QString Title;
};

// Puts the tracks in the order of their start on the disc, each with its entry: a
// folder lists its track files in no particular order, but the identifier and the
// titles of a reply (TTITLE0, 1, ...) follow the disc.
void SortTracks(ScanTracks &tracks);

// Eight lower-case hexadecimal digits: the digit sums of the tracks' start seconds
// (mod 255), the playing time in seconds and the track count.
QString CddbDiscId(const ScanTracks &tracks);
// The disc's length in whole seconds, as the query sends it.
int CddbDiscLength(const ScanTracks &tracks);

// The protocol level the commands ask for unless the settings say otherwise.
constexpr int kCddbDefaultLevel = 5;

// The bodies of the two commands, asking for protocol level level.
QString CddbQueryCommand(const ScanTracks &tracks, const QString &helloHost, int level = kCddbDefaultLevel);
QString CddbReadCommand(const QString &category, const QString &id, const QString &helloHost,
                        int level = kCddbDefaultLevel);

// The matches of a query reply, in reply order (category, identifier and title trimmed).
std::vector<CddbMatch> CddbMatches(const QString &reply);
// The text after "=" on the first line whose part before "=" is key (any case);
// "" when no line has it.
QString CddbValue(const QString &reply, const QString &key);

// The reply text as the lookup takes it: at most 65 535 bytes, up to the first zero
// byte, decoded as the protocol level asked for has the server write it (UTF-8 from
// level 6 on, ISO-8859-1 below).
QString CddbReplyText(const QByteArray &body, int level = kCddbDefaultLevel);

// Adds the album of a read reply to the scanned entries as properties: "CDDB Title",
// "CDDB Year", "CDDB Genre", "CDDB Extra" on the root, "CDDB Title" and "CDDB Extra"
// on each track's entry; keys without a value give no property. Nothing for an empty
// reply.
void WriteCddbAlbum(TQORBDatabase &database, std::int32_t rootId, const ScanTracks &tracks, const QString &reply);

} // namespace quorbis
