// Feeds arbitrary bytes to the search index reader; what it accepts is read the
// way a search reads it: every record and name, the details and the ID table, every
// text and the posting lists. Each input is tried twice: as it is, and with its
// checksums made right, so that mutations reach the checks behind the checksums.

#include "search/SearchIndexReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace quorbis;

namespace {

using Buffer = std::vector<std::uint64_t>; // the 8-byte alignment a map of the file has

QByteArrayView View(const Buffer &buffer, std::size_t size)
{
    return {reinterpret_cast<const char *>(buffer.data()), static_cast<qsizetype>(size)};
}

// Sets every checksum of the header that can be computed to its right value.
void FixChecksums(Buffer &buffer, std::size_t size)
{
    using namespace SearchIndexFormat;
    if (size < sizeof(Header))
        return;
    auto *header = reinterpret_cast<Header *>(buffer.data());
    for (std::uint32_t section = 0; section < kSectionCount; ++section) {
        const SectionSpan span = header->Sections[section];
        if (span.Offset <= size && span.Size <= size - span.Offset)
            header->SectionChecksums[section] = Checksum(
                View(buffer, size).sliced(static_cast<qsizetype>(span.Offset), static_cast<qsizetype>(span.Size)));
    }
    header->HeaderChecksum = HeaderChecksum(*header);
}

std::size_t ReadAll(const Buffer &buffer, std::size_t size)
{
    SearchIndexReader reader;
    if (!reader.Parse(View(buffer, size)))
        return 0;
    std::size_t total = reader.CataloguePath().size() + reader.ChangeCount().size();
    for (const SearchIndexFormat::Record &record : reader.Records())
        total += static_cast<std::size_t>(reader.Name(record).size()) + record.End;
    if (reader.CheckParts(SearchIndexReader::DetailsPart | SearchIndexReader::IdsPart)) {
        for (std::uint32_t position = 0; position < reader.Records().size(); ++position) {
            total += static_cast<std::size_t>(reader.DetailsAt(position).FileSize);
            if (const std::optional<std::uint32_t> found = reader.PositionOf(reader.Records()[position].ID))
                total += reader.Records()[*found].End;
        }
    }
    if (!reader.CheckParts(SearchIndexReader::TextsPart))
        return total;
    for (const SearchIndexFormat::TextDoc &doc : reader.Docs()) {
        const SearchIndexReader::DocTexts texts = reader.Texts(doc);
        total += static_cast<std::size_t>(texts.Comment.size() + texts.Properties.size() + texts.Cached.size());
        total += reader.FirstDocFrom(doc.Position);
        const std::vector<std::uint64_t> keys = SearchIndexFormat::TrigramKeys(
            SearchIndexFormat::FoldedCharacters(texts.Comment.first(std::min<qsizetype>(texts.Comment.size(), 8))));
        std::vector<std::uint32_t> found;
        if (reader.DocsWithAll(keys, found))
            total += found.size();
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Buffer buffer((size + 7) / 8);
    if (size > 0)
        std::memcpy(buffer.data(), data, size);
    std::size_t total = ReadAll(buffer, size);
    FixChecksums(buffer, size);
    total += ReadAll(buffer, size);
    return total == SIZE_MAX ? 1 : 0;
}
