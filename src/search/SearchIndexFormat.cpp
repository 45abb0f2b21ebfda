/*
 * Computes the checksums that guard an index file and the trigram keys for text search. Text
 * passes through FoldedCharacters and its code points then through TrigramKeys, so two texts that
 * differ only in ASCII case give the same keys. The functions share no state.
 */
#include "search/SearchIndexFormat.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <cstring>

namespace quorbis::SearchIndexFormat {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;

std::uint64_t Mix(std::uint64_t lane, std::uint64_t word)
{
    lane ^= word * kPrime2;
    lane = (lane << 31) | (lane >> 33);
    return lane * kPrime1;
}

} // namespace

// Whole 32-byte blocks feed the four lanes; the rest goes byte by byte into a tail seeded with the
// size, and the lanes are mixed in last. 70 bytes make two blocks and six tail bytes.
std::uint64_t Checksum(QByteArrayView bytes)
{
    std::uint64_t lanes[4] = {kPrime1, kPrime2, kPrime1 ^ 1, kPrime2 ^ 1};
    const char *data = bytes.data();
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + at + lane * 8, 8);
            lanes[lane] = Mix(lanes[lane], word);
        }
    }
    std::uint64_t tail = size;
    for (; at < size; ++at)
        tail = Mix(tail, static_cast<unsigned char>(data[at]));
    std::uint64_t result = tail;
    for (const std::uint64_t lane : lanes)
        result = Mix(result, lane);
    return result;
}

std::uint64_t HeaderChecksum(const Header &header)
{
    Header copy = header;
    copy.HeaderChecksum = 0;
    return Checksum(QByteArrayView(reinterpret_cast<const char *>(&copy), sizeof(copy)));
}

// Folding maps one code point to one code point, so the count stays that of the decoded text.
QList<uint> FoldedCharacters(QByteArrayView utf8)
{
    QList<uint> characters = QString::fromUtf8(utf8).toUcs4();
    for (uint &c : characters)
        c = static_cast<uint>(QChar::toCaseFolded(char32_t{c}));
    return characters;
}

// Fewer than three characters add no key. "abc" gives 0x61 << 42 | 0x62 << 21 | 0x63, so keys sort
// as their characters do.
void AppendTrigramKeys(const QList<uint> &characters, std::vector<std::uint64_t> &keys)
{
    constexpr unsigned kBits = 21; // every code point fits
    for (qsizetype i = 0; i + 3 <= characters.size(); ++i)
        keys.push_back((std::uint64_t{characters[i]} << (2 * kBits))
                       | (std::uint64_t{characters[i + 1]} << kBits) | characters[i + 2]);
}

std::vector<std::uint64_t> TrigramKeys(const QList<uint> &characters)
{
    std::vector<std::uint64_t> keys;
    AppendTrigramKeys(characters, keys);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

} // namespace quorbis::SearchIndexFormat
