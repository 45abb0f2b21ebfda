#pragma once
// The layout of a search index file. Little-endian, every section 8-byte aligned,
// read in place from a map of the file:
//
//   Header (fixed size), then the sections it lists by offset and size:
//   Path      the catalogue's canonical path, UTF-8
//   Counter   the catalogue's change counter when the index was built
//   Records   one Record per entry in walk order: each folder's children by rising ID,
//             each followed at once by its own branch, so a branch is the range up to
//             its End; first the entries below the root (RootCount of them), then those
//             whose parent is missing, the same way
//   Details   per record, in the same order, what only some criteria read (parent,
//             size, dates, attributes): a name search reads no byte of it
//   Names     the entries' names, UTF-8, side by side
//   Ids       IdSlot pairs sorted by ID, for the record of a start folder
//   Docs      one TextDoc per entry with text to search, by rising record position
//   Texts     per doc its comment, properties and cached text, side by side
//   Trigrams  Trigram rows by rising key: the docs holding that run of three
//             case-folded characters, as a posting list
//   Postings  per trigram its doc numbers, rising, each a varint of its distance
//             from the one before (the first from -1)
//
// Each section has its checksum in the header, and the header one of its own: a
// search checks the sections it reads (a name search leaves the texts alone).

#include <QByteArrayView>
#include <QList>
#include <cstdint>
#include <vector>

namespace quorbis {

namespace SearchIndexFormat {

constexpr char kMagic[8] = {'Q', 'R', 'B', 'I', 'N', 'D', 'X', '\x1a'};
constexpr std::uint32_t kVersion = 3;

enum Section : std::uint32_t {
    secPath, secCounter, secRecords, secDetails, secNames, secIds, secDocs, secTexts, secTrigrams,
    secPostings, kSectionCount
};

struct SectionSpan {
    std::uint64_t Offset;
    std::uint64_t Size;
};

struct Header {
    char Magic[8];
    std::uint32_t Version;
    std::uint32_t HeaderSize;
    std::uint64_t FileSize;
    std::uint64_t HeaderChecksum; // of the header with this field 0
    // The catalogue file the index was built from.
    std::uint64_t Device;
    std::uint64_t Inode;
    std::int64_t CatalogueSize;
    std::int64_t CatalogueMtimeNs;
    std::uint32_t RecordCount;
    std::uint32_t RootCount;
    std::uint32_t DocCount;
    std::uint32_t TrigramCount;
    SectionSpan Sections[kSectionCount];
    std::uint64_t SectionChecksums[kSectionCount];
};

// Record flags.
constexpr std::uint8_t kAsciiName = 1; // every byte of the name is below 128

struct Record {
    std::int32_t ID;
    std::uint32_t End; // one past the last record of its branch
    std::uint32_t NameOffset;
    std::uint16_t NameLength;
    char AttachType;
    std::uint8_t Flags;
};

struct Details {
    std::int32_t ParentID;
    std::uint32_t Attributes;
    std::int64_t FileSize;
    double Created;
    double Modified;
    double Accessed;
};

struct IdSlot {
    std::int32_t ID;
    std::uint32_t Position;
};

struct TextDoc {
    std::uint32_t Position; // of its record
    std::uint32_t CommentLength;
    std::uint64_t Offset;   // of the comment in Texts; the properties and the cached text follow
    std::uint32_t PropertiesLength;
    std::uint32_t CachedLength;
};

struct Trigram {
    std::uint64_t Key;
    std::uint64_t PostingOffset;
    std::uint32_t PostingBytes;
    std::uint32_t DocCount;
};

static_assert(sizeof(Header) == 320 && sizeof(Record) == 16 && sizeof(Details) == 40 && sizeof(IdSlot) == 8 && sizeof(TextDoc) == 24
              && sizeof(Trigram) == 24);

// A 64-bit checksum of bytes (four multiply-mix lanes over 8-byte words).
std::uint64_t Checksum(QByteArrayView bytes);
// The header's own checksum: of its bytes with HeaderChecksum taken as 0.
std::uint64_t HeaderChecksum(const Header &header);

// The text's characters as the text search compares them without case: decoded from
// UTF-8 and case-folded one code point at a time.
QList<uint> FoldedCharacters(QByteArrayView utf8);
// Every run of three characters as a key, sorted, without repeats.
std::vector<std::uint64_t> TrigramKeys(const QList<uint> &characters);
void AppendTrigramKeys(const QList<uint> &characters, std::vector<std::uint64_t> &keys);

} // namespace SearchIndexFormat

} // namespace quorbis
