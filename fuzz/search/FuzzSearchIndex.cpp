// Feeds arbitrary bytes to the search index reader; what it accepts is read the
// way a search reads it: every record and name, the ID table, every text and the
// posting lists.

#include "search/SearchIndexReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace quorbis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The reader wants the 8-byte alignment a map of the file has.
    std::vector<std::uint64_t> aligned((size + 7) / 8);
    if (size > 0)
        std::memcpy(aligned.data(), data, size);
    SearchIndexReader reader;
    if (!reader.Parse(QByteArrayView(reinterpret_cast<const char *>(aligned.data()), static_cast<qsizetype>(size))))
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
        return 0;
    for (const SearchIndexFormat::TextDoc &doc : reader.Docs()) {
        const SearchIndexReader::DocTexts texts = reader.Texts(doc);
        total += static_cast<std::size_t>(texts.Comment.size() + texts.Properties.size() + texts.Cached.size());
        total += reader.FirstDocFrom(doc.Position);
        const std::vector<std::uint64_t> keys =
            SearchIndexFormat::TrigramKeys(SearchIndexFormat::FoldedCharacters(texts.Comment.first(
                std::min<qsizetype>(texts.Comment.size(), 8))));
        std::vector<std::uint32_t> found;
        if (reader.DocsWithAll(keys, found))
            total += found.size();
    }
    return total == SIZE_MAX ? 1 : 0;
}
