/*
 * Turns catalogue rows, handed over one at a time in any order, into the bytes of one index file.
 * Add only gathers: names go into one buffer, texts into a list of their own, and each row keeps
 * where its share lies. Build then has WalkOrder put the rows in depth-first order, numbers the
 * texts along that order, derives the posting lists from them and fixes the place of each section
 * before a byte is written. The checksums come last, since they cover the finished sections.
 */
#include "search/SearchIndexBuilder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace quorbis {

using namespace SearchIndexFormat;

namespace {

// Stands for no row and for no text. It equals the default of Row::Text, so Build skips a row to
// which Add gave no text.
constexpr std::uint32_t kNone = UINT32_MAX;

bool IsAscii(QByteArrayView bytes)
{
    // An empty name counts as ASCII. The cast matters where char is signed: bytes from 128 up
    // would be negative there and pass the test.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::uint64_t Aligned(std::uint64_t size)
{
    // Rounds up to a multiple of 8: 13 becomes 20, and clearing the low three bits leaves 16; 16
    // stays 16.
    return (size + 7) & ~std::uint64_t{7};
}

void AppendVarint(QByteArray &out, std::uint64_t value)
{
    // Seven bits a byte, lowest first, the top bit telling that more follow: 300 gives 0xAC (44
    // with the top bit set), then 0x02. Zero still writes one byte.
    while (value >= 0x80) {
        out.append(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(static_cast<char>(value));
}

// Lays sections one after another behind the header.
class FileLayout {
public:
    FileLayout() : m_end(sizeof(Header)) {}
    void Place(Section section, std::uint64_t size)
    {
        // The span keeps the exact size, while the next section starts at the rounded-up end, a
        // multiple of 8, as the arrays written through typed pointers need.
        m_spans[section] = {m_end, size};
        m_end = Aligned(m_end + size);
    }
    const SectionSpan &Span(Section section) const { return m_spans[section]; }
    std::uint64_t End() const { return m_end; }

private:
    SectionSpan m_spans[kSectionCount]{};
    std::uint64_t m_end;
};

} // namespace

void SearchIndexBuilder::Add(const IndexSourceRow &row, QByteArrayView name, QByteArrayView comment,
                             QByteArrayView properties, QByteArrayView cached)
{
    Row &added = m_rows.emplace_back();
    added.Source = row;
    added.NameOffset = static_cast<std::uint32_t>(m_names.size());
    // NameLength has 16 bits, so a longer name is cut to its first 65535 bytes. Only that part is
    // appended, which keeps offset and length true to m_names.
    added.NameLength = static_cast<std::uint16_t>(std::min<qsizetype>(name.size(), UINT16_MAX));
    m_names.append(name.first(added.NameLength));
    if (!comment.isEmpty() || !properties.isEmpty() || !cached.isEmpty()) {
        added.Text = static_cast<std::uint32_t>(m_texts.size());
        // Copies, because the caller's views may point at temporaries, as those of
        // BuildSearchIndex do.
        m_texts.push_back({comment.toByteArray(), properties.toByteArray(), cached.toByteArray()});
    }
}

// A row at position p has its whole branch from p up to, but not including, ends[p]. Rows 1 and 3
// under the root and 2 under 1 give the order 1, 2, 3 and the ends 2, 2, 3. Each row gets exactly
// one position, also when its parent is missing or its parents form a ring, so order ends up as
// long as m_rows.
void SearchIndexBuilder::WalkOrder(std::vector<std::uint32_t> &order, std::vector<std::uint32_t> &ends,
                                   std::uint32_t &rootCount) const
{
    const std::size_t count = m_rows.size();
    std::vector<std::uint32_t> byId(count);
    std::iota(byId.begin(), byId.end(), 0u);
    std::sort(byId.begin(), byId.end(),
              [this](std::uint32_t a, std::uint32_t b) { return m_rows[a].Source.ID < m_rows[b].Source.ID; });
    const auto rowOf = [&](std::int32_t id) -> std::uint32_t {
        const auto found = std::lower_bound(byId.begin(), byId.end(), id, [this](std::uint32_t row, std::int32_t wanted) {
            return m_rows[row].Source.ID < wanted;
        });
        return found != byId.end() && m_rows[*found].Source.ID == id ? *found : kNone;
    };
    // Children grouped by parent row (the root: slot count), each group by rising ID.
    std::vector<std::uint32_t> parent(count);
    // Counts go in one slot late, so that the running sum turns them into starts: slot s owns
    // children from first[s] up to first[s + 1]. For rows 1, 2, 3 with parents 0, 1, 0 the counts
    // 0 1 0 0 2 become 0 1 1 1 3: row 1 owns one child, the root (slot 3) the other two.
    std::vector<std::uint32_t> first(count + 2, 0);
    for (std::size_t row = 0; row < count; ++row) {
        const std::int32_t parentId = m_rows[row].Source.ParentID;
        // Parent 0 is the root without any lookup. An ID that is not found gives kNone and keeps
        // the row out of the children table.
        parent[row] = parentId == 0 ? static_cast<std::uint32_t>(count) : rowOf(parentId);
        if (parent[row] != kNone)
            ++first[parent[row] + 1];
    }
    std::partial_sum(first.begin(), first.end(), first.begin());
    std::vector<std::uint32_t> children(first[count + 1]);
    // The next free place of each group. It is a copy because the walk still needs first
    // unchanged.
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (const std::uint32_t row : byId)
        if (parent[row] != kNone)
            children[next[parent[row]]++] = row;

    order.clear();
    order.reserve(count);
    ends.assign(count, 0);
    std::vector<std::uint8_t> visited(count, 0);
    struct Frame {
        std::uint32_t Row;
        std::uint32_t Position;
        std::uint32_t Next;
    };
    // The walk keeps its own stack, so deeply nested folders do not use up the call stack.
    std::vector<Frame> stack;
    // Appends the branch below slot (a row, or count for the root), each row followed by its own.
    const auto walkBelow = [&](std::uint32_t slot, bool withSelf) {
        stack.clear();
        if (withSelf) {
            visited[slot] = 1;
            order.push_back(slot);
        }
        // Position is the row's own place in order; with withSelf it is already appended, hence
        // the 1 taken off. For the root it goes unused, as the root has no entry in ends.
        stack.push_back({slot, static_cast<std::uint32_t>(order.size() - (withSelf ? 1 : 0)), first[slot]});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.Next < first[top.Row + 1]) {
                // Next must move on before the push, which may reallocate the stack and leave top
                // dangling; after the push, top is not touched again.
                const std::uint32_t child = children[top.Next++];
                // A child is met a second time only in a ring of parents; skipping it ends the
                // walk there.
                if (visited[child])
                    continue;
                visited[child] = 1;
                stack.push_back({child, static_cast<std::uint32_t>(order.size()), first[child]});
                order.push_back(child);
                continue;
            }
            // All children are done, so the present size of order is the end of this branch.
            if (top.Row != count)
                ends[top.Position] = static_cast<std::uint32_t>(order.size());
            stack.pop_back();
        }
    };
    walkBelow(static_cast<std::uint32_t>(count), false);
    rootCount = static_cast<std::uint32_t>(order.size());
    // Branches whose top has no parent row: reachable only as a search's start.
    for (const std::uint32_t row : byId) {
        if (visited[row])
            continue;
        std::uint32_t top = row;
        // Climbs to the highest ancestor not yet walked, so that a branch is laid out whole from
        // its top. In a ring the climb stops on coming back to row; a row hanging below a ring
        // never comes back to itself, and there the step limit ends it.
        for (std::size_t steps = 0; steps < count; ++steps) {
            const std::uint32_t up = parent[top];
            if (up == kNone || up == count || visited[up] || up == row)
                break;
            top = up;
        }
        walkBelow(top, true);
    }
}

QByteArray SearchIndexBuilder::Build(const CatalogueIdentity &identity) const
{
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> ends;
    std::uint32_t rootCount = 0;
    WalkOrder(order, ends, rootCount);

    // Texts by walk position, and the posting lists of their trigrams.
    std::vector<TextDoc> docs;
    QByteArray texts;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> postings;
    std::vector<std::uint64_t> keys;
    for (std::uint32_t position = 0; position < order.size(); ++position) {
        const Row &row = m_rows[order[position]];
        if (row.Text == kNone)
            continue;
        const Text &text = m_texts[row.Text];
        const auto doc = static_cast<std::uint32_t>(docs.size());
        // Texts are numbered as the walk meets them, so doc numbers rise with position. One offset
        // and three lengths find the parts, which lie end to end.
        docs.push_back({position, static_cast<std::uint32_t>(text.Comment.size()),
                        static_cast<std::uint64_t>(texts.size()), static_cast<std::uint32_t>(text.Properties.size()),
                        static_cast<std::uint32_t>(text.Cached.size())});
        texts += text.Comment;
        texts += text.Properties;
        texts += text.Cached;
        keys.clear();
        // Each part yields its own keys, so no trigram runs from the end of one part into the
        // next.
        for (const QByteArray *part : {&text.Comment, &text.Properties, &text.Cached})
            AppendTrigramKeys(FoldedCharacters(*part), keys);
        std::sort(keys.begin(), keys.end());
        // A trigram that occurs twice in a text must list it once; a repeated doc would be written
        // as a difference of 0 below.
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const std::uint64_t key : keys)
            postings[key].push_back(doc);
    }
    std::vector<std::uint64_t> sortedKeys;
    sortedKeys.reserve(postings.size());
    for (const auto &entry : postings)
        sortedKeys.push_back(entry.first);
    // The map has no order of its own; sorting makes the trigram table rise by key.
    std::sort(sortedKeys.begin(), sortedKeys.end());
    std::vector<Trigram> trigrams;
    trigrams.reserve(sortedKeys.size());
    QByteArray postingBytes;
    for (const std::uint64_t key : sortedKeys) {
        const std::vector<std::uint32_t> &list = postings[key];
        const auto offset = static_cast<std::uint64_t>(postingBytes.size());
        // Starting at -1 keeps each stored difference at 1 or more: docs 0, 3 and 4 are written as
        // 1, 3 and 1.
        std::int64_t previous = -1;
        for (const std::uint32_t doc : list) {
            AppendVarint(postingBytes, static_cast<std::uint64_t>(doc - previous));
            previous = doc;
        }
        trigrams.push_back({key, offset, static_cast<std::uint32_t>(postingBytes.size() - offset),
                            static_cast<std::uint32_t>(list.size())});
    }

    const QByteArray path = identity.Path.toUtf8();
    const QByteArray counter = identity.ChangeCount.toUtf8();
    FileLayout layout;
    layout.Place(secPath, static_cast<std::uint64_t>(path.size()));
    layout.Place(secCounter, static_cast<std::uint64_t>(counter.size()));
    layout.Place(secRecords, order.size() * sizeof(Record));
    layout.Place(secDetails, order.size() * sizeof(Details));
    layout.Place(secNames, static_cast<std::uint64_t>(m_names.size()));
    layout.Place(secIds, order.size() * sizeof(IdSlot));
    layout.Place(secDocs, docs.size() * sizeof(TextDoc));
    layout.Place(secTexts, static_cast<std::uint64_t>(texts.size()));
    layout.Place(secTrigrams, trigrams.size() * sizeof(Trigram));
    layout.Place(secPostings, static_cast<std::uint64_t>(postingBytes.size()));

    // Zero-filled, so the gaps left by the rounding have a fixed content.
    QByteArray file(static_cast<qsizetype>(layout.End()), '\0');
    char *base = file.data();
    const auto put = [&](Section section, const void *data) {
        // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
        if (layout.Span(section).Size > 0)
            std::memcpy(base + layout.Span(section).Offset, data, layout.Span(section).Size);
    };
    put(secPath, path.constData());
    put(secCounter, counter.constData());
    // Names keep their place in the gathered buffer: only the records are reordered.
    put(secNames, m_names.constData());
    put(secDocs, docs.data());
    put(secTexts, texts.constData());
    put(secTrigrams, trigrams.data());
    put(secPostings, postingBytes.constData());

    // These three sections are filled in place. The buffer must not be resized from here on, or
    // the pointers would dangle.
    auto *records = reinterpret_cast<Record *>(base + layout.Span(secRecords).Offset);
    auto *details = reinterpret_cast<Details *>(base + layout.Span(secDetails).Offset);
    auto *ids = reinterpret_cast<IdSlot *>(base + layout.Span(secIds).Offset);
    for (std::uint32_t position = 0; position < order.size(); ++position) {
        const Row &row = m_rows[order[position]];
        const IndexSourceRow &source = row.Source;
        const QByteArrayView name = QByteArrayView(m_names).sliced(row.NameOffset, row.NameLength);
        // Entry n of records and of details describes the same row. The ASCII flag is taken from
        // the stored, possibly cut, name.
        records[position] = {source.ID, ends[position], row.NameOffset, row.NameLength, source.AttachType,
                             IsAscii(name) ? kAsciiName : std::uint8_t{0}};
        details[position] = {source.ParentID, source.Attributes, source.FileSize, source.Created, source.Modified,
                             source.Accessed};
        ids[position] = {source.ID, position};
    }
    // Only the ID slots are reordered, so that an ID leads to a walk position; records and details
    // stay in walk order.
    std::sort(ids, ids + order.size(), [](const IdSlot &a, const IdSlot &b) { return a.ID < b.ID; });

    Header header{};
    std::memcpy(header.Magic, kMagic, sizeof(kMagic));
    header.Version = kVersion;
    header.HeaderSize = sizeof(Header);
    header.FileSize = layout.End();
    header.Device = identity.Device;
    header.Inode = identity.Inode;
    header.CatalogueSize = identity.Size;
    header.CatalogueMtimeNs = identity.MtimeNs;
    header.RecordCount = static_cast<std::uint32_t>(order.size());
    header.RootCount = rootCount;
    header.DocCount = static_cast<std::uint32_t>(docs.size());
    header.TrigramCount = static_cast<std::uint32_t>(trigrams.size());
    for (std::uint32_t section = 0; section < kSectionCount; ++section) {
        const SectionSpan &span = layout.Span(static_cast<Section>(section));
        header.Sections[section] = span;
        // Must follow every write to the sections, the sort of the ID slots included. The exact
        // size is used, so the padding is not covered.
        header.SectionChecksums[section] =
            Checksum(QByteArrayView(file).sliced(static_cast<qsizetype>(span.Offset), static_cast<qsizetype>(span.Size)));
    }
    // Taken once the other fields are set; a field changed after this would no longer match it.
    header.HeaderChecksum = HeaderChecksum(header);
    std::memcpy(base, &header, sizeof(Header));
    return file;
}

} // namespace quorbis
