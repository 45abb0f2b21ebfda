/*
 * Validates a search index held in memory and answers lookups from it without copying its rows.
 * Parse must succeed first: it checks the header, then the section bounds, sets the row views, and
 * checks the records and names. CheckParts later does the same for the details, IDs or texts a
 * search needs. The lookups do no bounds checks of their own on rows and texts, and their binary
 * searches rely on the strict order those checks establish. The views point into the caller's
 * bytes.
 */
#include "search/SearchIndexReader.h"

#include <algorithm>
#include <cstring>

namespace quorbis {

using namespace SearchIndexFormat;

namespace {

template <typename Row>
std::span<const Row> Rows(QByteArrayView bytes)
{
    return {reinterpret_cast<const Row *>(bytes.data()), static_cast<std::size_t>(bytes.size()) / sizeof(Row)};
}

} // namespace

// Returns false so that a check can end with it. Clearing m_header makes every later CheckParts
// refuse until another Parse succeeds.
bool SearchIndexReader::Fail(const char *problem)
{
    m_problem = QString::fromLatin1(problem);
    m_header = nullptr;
    return false;
}

// Needs m_header set and its spans already bounded by CheckSections, as sliced requires a range
// inside the bytes.
QByteArrayView SearchIndexReader::Bytes(Section section) const
{
    const SectionSpan &span = m_header->Sections[section];
    return m_bytes.sliced(static_cast<qsizetype>(span.Offset), static_cast<qsizetype>(span.Size));
}

bool SearchIndexReader::Parse(QByteArrayView bytes)
{
    m_bytes = bytes;
    m_header = nullptr;
    m_problem.clear();
    // Rows with 64-bit fields are read through cast pointers. An aligned start together with
    // section offsets that are multiples of 8 keeps each row aligned.
    if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(std::uint64_t) != 0)
        return Fail("not aligned");
    if (static_cast<std::size_t>(bytes.size()) < sizeof(Header))
        return Fail("shorter than its header");
    const auto *header = reinterpret_cast<const Header *>(bytes.data());
    if (std::memcmp(header->Magic, kMagic, sizeof(kMagic)) != 0)
        return Fail("not a search index");
    if (header->Version != kVersion || header->HeaderSize != sizeof(Header))
        return Fail("another version");
    if (header->FileSize != static_cast<std::uint64_t>(bytes.size()))
        return Fail("cut short or grown");
    if (HeaderChecksum(*header) != header->HeaderChecksum)
        return Fail("the header's checksum differs");
    // Set before the remaining checks because CheckSections and SectionIntact read the section
    // table through it; a failure clears it again.
    m_header = header;
    if (!CheckSections(bytes))
        return false;
    // Only what every search needs is summed here; the other sections wait for CheckParts, which
    // spares a name search from reading the texts.
    for (const Section section : {secPath, secCounter, secRecords, secNames})
        if (!SectionIntact(section))
            return Fail("a section's checksum differs");
    return CheckRecords();
}

bool SearchIndexReader::CheckParts(unsigned parts)
{
    if (m_header == nullptr)
        return false;
    if ((parts & DetailsPart) != 0 && !SectionIntact(secDetails))
        return Fail("the details' checksum differs");
    // The checksum comes first, so the rows are scanned only when their bytes are intact.
    if ((parts & IdsPart) != 0 && (!SectionIntact(secIds) || !CheckIds()))
        return Fail("the ID table is damaged");
    if ((parts & TextsPart) == 0)
        return true;
    for (const Section section : {secDocs, secTexts, secTrigrams, secPostings})
        if (!SectionIntact(section))
            return Fail("a text section's checksum differs");
    return CheckDocs() && CheckTrigrams();
}

bool SearchIndexReader::SectionIntact(Section section) const
{
    return Checksum(Bytes(section)) == m_header->SectionChecksums[section];
}

bool SearchIndexReader::CheckSections(QByteArrayView bytes)
{
    const auto size = static_cast<std::uint64_t>(bytes.size());
    for (const SectionSpan &span : m_header->Sections) {
        // The offset is tested before the subtraction, which therefore can't wrap, while Offset +
        // Size could. In a file of 1000 bytes, a section at 960 may hold 40 bytes, and one of 48
        // is refused. An empty section may start right at the end.
        if (span.Offset < sizeof(Header) || span.Offset % 8 != 0 || span.Offset > size
            || span.Size > size - span.Offset)
            return Fail("a section lies outside the file");
    }
    const Header &h = *m_header;
    // The product is taken in 64 bits, so a large count can't wrap to a matching size. With three
    // records, Records must be 48 bytes, Details 120 and Ids 24.
    const auto sized = [&](Section section, std::uint64_t count, std::size_t rowSize) {
        return h.Sections[section].Size == count * rowSize;
    };
    if (!sized(secRecords, h.RecordCount, sizeof(Record)) || !sized(secDetails, h.RecordCount, sizeof(Details))
        || !sized(secIds, h.RecordCount, sizeof(IdSlot))
        || !sized(secDocs, h.DocCount, sizeof(TextDoc)) || !sized(secTrigrams, h.TrigramCount, sizeof(Trigram))
        || h.RootCount > h.RecordCount)
        return Fail("counts and sizes disagree");
    m_records = Rows<Record>(Bytes(secRecords));
    m_details = Rows<Details>(Bytes(secDetails));
    m_names = Bytes(secNames);
    m_ids = Rows<IdSlot>(Bytes(secIds));
    m_docs = Rows<TextDoc>(Bytes(secDocs));
    m_texts = Bytes(secTexts);
    m_trigrams = Rows<Trigram>(Bytes(secTrigrams));
    m_postings = Bytes(secPostings);
    return true;
}

bool SearchIndexReader::CheckRecords()
{
    const auto names = static_cast<std::uint64_t>(m_names.size());
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const Record &record = m_records[i];
        // Widened before the addition: in 32 bits, an offset of 0xFFFFFFF0 plus a length of 32
        // would wrap to 16 and pass.
        if (std::uint64_t{record.NameOffset} + record.NameLength > names)
            return Fail("a name lies outside its section");
        // A record without children ends at i + 1. As End is past the record itself, a walk that
        // skips from branch to branch moves forward each time.
        if (record.End <= i || record.End > m_records.size())
            return Fail("a branch ends out of place");
    }
    return true;
}

bool SearchIndexReader::CheckIds()
{
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        // Strictly rising IDs rule out duplicates and let PositionOf search by halves; the
        // position bound lets its result index the records.
        if (m_ids[i].Position >= m_records.size() || (i > 0 && m_ids[i - 1].ID >= m_ids[i].ID))
            return Fail("the ID table is out of order");
    }
    return true;
}

bool SearchIndexReader::CheckDocs()
{
    const auto texts = static_cast<std::uint64_t>(m_texts.size());
    for (std::size_t i = 0; i < m_docs.size(); ++i) {
        const TextDoc &doc = m_docs[i];
        const std::uint64_t length = std::uint64_t{doc.CommentLength} + doc.PropertiesLength + doc.CachedLength;
        // Strictly rising positions mean at most one doc per record, and FirstDocFrom relies on
        // them. The bound on the summed lengths covers all three slices that Texts takes.
        if (doc.Position >= m_records.size() || (i > 0 && m_docs[i - 1].Position >= doc.Position)
            || doc.Offset > texts || length > texts - doc.Offset)
            return Fail("a text lies out of place");
    }
    return true;
}

bool SearchIndexReader::CheckTrigrams()
{
    const auto postings = static_cast<std::uint64_t>(m_postings.size());
    for (std::size_t i = 0; i < m_trigrams.size(); ++i) {
        const Trigram &trigram = m_trigrams[i];
        // A posting takes at least one byte, so a list can't hold more docs than bytes. This also
        // bounds what Decode reserves before it has read anything.
        if ((i > 0 && m_trigrams[i - 1].Key >= trigram.Key) || trigram.PostingOffset > postings
            || trigram.PostingBytes > postings - trigram.PostingOffset || trigram.DocCount > m_docs.size()
            || trigram.DocCount > trigram.PostingBytes)
            return Fail("a posting list lies out of place");
    }
    return true;
}

std::optional<std::uint32_t> SearchIndexReader::PositionOf(std::int32_t id) const
{
    const auto found = std::lower_bound(m_ids.begin(), m_ids.end(), id,
                                        [](const IdSlot &slot, std::int32_t wanted) { return slot.ID < wanted; });
    if (found == m_ids.end() || found->ID != id)
        return std::nullopt;
    return found->Position;
}

// Gives the number of docs when none lies that far. With docs at positions 2, 5 and 9, position 5
// gives 1, 6 gives 2 and 10 gives 3. Asked for a record's position and for its End, it bounds the
// docs of that branch.
std::uint32_t SearchIndexReader::FirstDocFrom(std::uint32_t position) const
{
    const auto found = std::lower_bound(m_docs.begin(), m_docs.end(), position,
                                        [](const TextDoc &doc, std::uint32_t at) { return doc.Position < at; });
    return static_cast<std::uint32_t>(found - m_docs.begin());
}

SearchIndexReader::DocTexts SearchIndexReader::Texts(const TextDoc &doc) const
{
    auto at = static_cast<qsizetype>(doc.Offset);
    DocTexts texts;
    texts.Comment = m_texts.sliced(at, doc.CommentLength);
    at += doc.CommentLength;
    texts.Properties = m_texts.sliced(at, doc.PropertiesLength);
    at += doc.PropertiesLength;
    texts.Cached = m_texts.sliced(at, doc.CachedLength);
    return texts;
}

const Trigram *SearchIndexReader::FindTrigram(std::uint64_t key) const
{
    const auto found = std::lower_bound(m_trigrams.begin(), m_trigrams.end(), key,
                                        [](const Trigram &row, std::uint64_t wanted) { return row.Key < wanted; });
    return found == m_trigrams.end() || found->Key != key ? nullptr : &*found;
}

// Bytes 03 80 01 hold the gaps 3 and 128: counted from -1 they give docs 2 and 130. After a false
// return, docs may hold the part decoded so far.
bool SearchIndexReader::Decode(const Trigram &trigram, std::vector<std::uint32_t> &docs) const
{
    docs.clear();
    docs.reserve(trigram.DocCount);
    const auto *at = reinterpret_cast<const unsigned char *>(m_postings.data() + trigram.PostingOffset);
    const unsigned char *end = at + trigram.PostingBytes;
    std::int64_t previous = -1;
    while (at < end) {
        std::uint64_t gap = 0;
        int shift = 0;
        while (true) {
            // Refuses a varint that runs past its list or past five bytes, the fifth being the one
            // at shift 28.
            if (at == end || shift > 28)
                return false;
            const unsigned char byte = *at++;
            gap |= std::uint64_t{byte & 0x7fu} << shift;
            shift += 7;
            if ((byte & 0x80u) == 0)
                break;
        }
        previous += static_cast<std::int64_t>(gap);
        // A gap of 0 would repeat a doc, or give -1 at the start. Refusing it keeps the result
        // strictly rising, as the intersection in DocsWithAll needs.
        if (gap == 0 || previous >= static_cast<std::int64_t>(m_docs.size()))
            return false;
        docs.push_back(static_cast<std::uint32_t>(previous));
    }
    return docs.size() == trigram.DocCount;
}

// Holding all keys doesn't prove the text is there: "abcd" asks for "abc" and "bcd", which "abc
// bcd" holds too. No keys, or a key without a row, give an empty result and true.
bool SearchIndexReader::DocsWithAll(const std::vector<std::uint64_t> &keys, std::vector<std::uint32_t> &docs) const
{
    docs.clear();
    std::vector<const Trigram *> lists;
    for (const std::uint64_t key : keys) {
        const Trigram *trigram = FindTrigram(key);
        if (trigram == nullptr)
            return true; // no doc holds that run of characters
        lists.push_back(trigram);
    }
    if (lists.empty())
        return true;
    // The shortest list first; each further one can only make the set smaller.
    std::sort(lists.begin(), lists.end(), [](const Trigram *a, const Trigram *b) { return a->DocCount < b->DocCount; });
    if (!Decode(*lists.front(), docs))
        return false;
    std::vector<std::uint32_t> other;
    std::vector<std::uint32_t> both;
    for (std::size_t i = 1; i < lists.size() && !docs.empty(); ++i) {
        if (!Decode(*lists[i], other))
            return false;
        // The intersection appends to both, so the previous round's docs must go first.
        both.clear();
        std::set_intersection(docs.begin(), docs.end(), other.begin(), other.end(), std::back_inserter(both));
        docs.swap(both);
    }
    return true;
}

} // namespace quorbis
