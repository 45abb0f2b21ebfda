/*
 * Narrows the file rows by size, then compares what is left by checksum or name. Both public
 * searches take the same route: Candidates counts sizes over all catalogues, fetches and places
 * the rows and reads checksums, TakeSingles splits off the files alone in their size, Resolve
 * settles m_used, and Grouped builds groups by it. Resolve has to run before Grouped, which reads
 * m_used, and after TakeSingles, since files alone in their size carry no checksum. A failed or
 * stopped read clears m_completed and makes Candidates return nothing, so the searches then come
 * out empty.
 */
#include "search/DuplicateFinder.h"

#include "catalogue/EngineStatement.h"
#include "catalogue/QORBContext.h"
#include "catalogue/QORBDatabase.h"
#include "entry/PropertyList.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

namespace quorbis {

namespace {

constexpr const char *kTagSizesPrepare = "{3F0B8E52-71C4-4A2D-9E63-B54D1A07C8E9}";
constexpr const char *kTagSizesExecute = "{C81D5A36-2E97-4F0B-A4D8-6B1C3E95F027}";
constexpr const char *kTagSizesFetch = "{65E2A9D4-0B73-48C1-9F5E-D37A18B4C60E}";
constexpr const char *kTagRowsPrepare = "{A9C4F170-5D28-4E3B-8B06-1F72E4D9A35C}";
constexpr const char *kTagRowsExecute = "{1E7B3D94-C6A0-4F58-92D1-8A45B0E7C36F}";
constexpr const char *kTagRowsFetch = "{D4508C2B-93E7-41A6-B7F0-2C69E1A5D84B}";
constexpr const char *kTagNodePrepare = "{7B26E0A8-4C19-4D3F-A5B7-E08D2F61C94A}";
constexpr const char *kTagNodeExecute = "{F0C937D5-1A84-42E6-BD29-5E7A3C08B16D}";
constexpr const char *kTagNodeFetch = "{28D5B1F6-E07C-4A93-8C4E-B61F9D2A375E}";

// Files only: no folder, no volume root, not the catalogue's own root row; a row a
// killed scan left without attributes or size counts as nothing.
constexpr const char *kFileRows =
    " FROM TBL_ENTRIES WHERE ID <> 0 AND FileSize >= ? AND BIN_AND(COALESCE(Attributes, 16), 16) = 0";
constexpr const char *kNodeSql = "SELECT ParentID, Name, COALESCE(Attributes, 0) FROM TBL_ENTRIES WHERE ID = ?";

constexpr std::uint32_t kFolderBit = 0x10;
// Deeper than any real catalogue: a chain this long loops.
constexpr int kMaxDepth = 4096;

const QString kChecksumName = QStringLiteral("SHA-256");

using SizeCounts = std::unordered_map<std::int64_t, std::int64_t>;

// Where a folder lies: whether files directly in it are files on the disk, whether
// it lies in the branch asked for, and its catalogue path.
struct Place {
    // The defaults describe a folder that could not be placed: files in it are left out.
    bool OnDisk = false;
    bool InBranch = false;
    QString Path; // each name followed by "\"
};

// Reads folders of one catalogue once each, as the rows of their files come by.
class Placement {
public:
    Placement(TQORBDatabase &database, std::int32_t branchId) : m_branchId(branchId)
    {
        TQORBContext &context = *database.Context();
        m_context = &context;
        m_prepared = m_readNode.Prepare(context.Database(), context.Transaction(), kNodeSql, kTagNodePrepare);
        // ID 0 ends the climb in Of. Its path is empty, so top-level names get no leading
        // separator, and it lies in the branch only when the whole catalogue was asked for.
        m_places[0] = {true, branchId == 0, QString()};
    }

    // Finds a folder's place by climbing to a known ancestor and working back down, keeping the
    // result for each folder passed. With 7 below 3 below 0, the climb collects 7 and 3, then 3 is
    // placed from 0 and 7 from 3; a later folder below 3 needs just one read. The reference stays
    // valid while more folders are added, as an unordered_map does not move its elements.
    const Place &Of(std::int32_t folderId)
    {
        const auto known = m_places.find(folderId);
        if (known != m_places.end())
            return known->second;
        // Climb to the nearest folder already placed, then place the ones passed.
        std::vector<std::pair<std::int32_t, Node>> climbed;
        std::int32_t id = folderId;
        while (!m_places.contains(id)) {
            const Node node = Read(id);
            // A folder without a readable row, or a chain that seems to loop, gets the default
            // Place, remembered under the ID asked for so that its other files do not repeat the
            // climb.
            if (!node.Exists || climbed.size() > kMaxDepth)
                return m_places[folderId] = Place{};
            climbed.emplace_back(id, node);
            id = node.ParentID;
        }
        // Topmost first: each step needs its parent's Place to be complete already.
        for (auto it = climbed.rbegin(); it != climbed.rend(); ++it) {
            const Place &above = m_places[it->second.ParentID];
            Place place;
            // One ancestor without the folder bit is enough to put everything below it off the
            // disk. An archive is a file row, so its members fail here, and so do files in folders
            // inside the archive.
            place.OnDisk = above.OnDisk && (it->second.Attributes & kFolderBit) != 0;
            // The branch folder itself counts as inside, so files lying directly in it are kept.
            place.InBranch = above.InBranch || it->first == m_branchId;
            place.Path = above.Path + it->second.Name + QLatin1Char('\\');
            m_places[it->first] = std::move(place);
        }
        return m_places[folderId];
    }

private:
    struct Node {
        bool Exists = false;
        std::int32_t ParentID = 0;
        QString Name;
        std::uint32_t Attributes = 0;
    };

    Node Read(std::int32_t id)
    {
        Node node;
        if (!m_prepared)
            return node;
        m_readNode.SetLong(0, id);
        if (!m_readNode.Execute(m_context->Transaction(), kTagNodeExecute) || !m_readNode.Fetch(kTagNodeFetch))
            return node;
        node.Exists = true;
        node.ParentID = m_readNode.Long(0);
        node.Name = QString::fromUtf8(m_readNode.Text(1));
        node.Attributes = static_cast<std::uint32_t>(m_readNode.Long(2));
        m_readNode.CloseCursor();
        return node;
    }

    TQORBContext *m_context = nullptr;
    EngineStatement m_readNode;
    bool m_prepared = false;
    std::int32_t m_branchId;
    std::unordered_map<std::int32_t, Place> m_places;
};

// Value of the first property with exactly that name. Without one the result is empty, which
// Resolve and Grouped take to mean no checksum.
QString ChecksumIn(const QString &properties)
{
    for (const auto &[name, value] : SplitProperties(properties))
        if (name == kChecksumName)
            return value;
    return {};
}

// Adds the number of files of each size in one catalogue to counts; with
// sharedOnly, only sizes the catalogue holds more than once (enough when it is the
// only catalogue).
bool CountSizes(TQORBDatabase &database, std::int64_t minSize, bool sharedOnly, SizeCounts &counts)
{
    TQORBContext &context = *database.Context();
    const QByteArray sql = QByteArray("SELECT FileSize, COUNT(*)") + kFileRows + " GROUP BY FileSize"
                           + (sharedOnly ? " HAVING COUNT(*) > 1" : "");
    EngineStatement sizes;
    if (!sizes.Prepare(context.Database(), context.Transaction(), sql.constData(), kTagSizesPrepare))
        return false;
    sizes.SetInt64(0, minSize);
    if (!sizes.Execute(context.Transaction(), kTagSizesExecute))
        return false;
    // Adding rather than assigning joins the catalogues: one file of 500 bytes in each of two
    // gives 2. This is why sharedOnly suits a single catalogue only, as with more it would drop
    // both ones before they could meet.
    while (sizes.Fetch(kTagSizesFetch))
        counts[sizes.Int64(0)] += sizes.Int64(1);
    return true;
}

// A size missing from the map counts 0, so sizes that HAVING filtered out fall below two just as
// singles do.
std::int64_t CountOf(const SizeCounts &counts, std::int64_t size)
{
    const auto found = counts.find(size);
    return found == counts.end() ? 0 : found->second;
}

// Files of a size no other file left has: never part of a group.
std::vector<DuplicateFile> TakeSingles(std::vector<DuplicateFile> &files, std::vector<std::int64_t> singleSizes)
{
    // binary_search needs the sizes sorted. The partition is stable, so both the files kept and
    // those taken stay in the order they were read.
    std::sort(singleSizes.begin(), singleSizes.end());
    const auto single = std::stable_partition(files.begin(), files.end(), [&](const DuplicateFile &file) {
        return !std::binary_search(singleSizes.begin(), singleSizes.end(), file.Size);
    });
    std::vector<DuplicateFile> singles(std::make_move_iterator(single), std::make_move_iterator(files.end()));
    files.erase(single, files.end());
    return singles;
}

bool PathOrder(const DuplicateFile &a, const DuplicateFile &b)
{
    // The ID comes last as a tie-break, so two entries with the same path in one catalogue still
    // sort the same way each time.
    return std::tie(a.Catalogue, a.Folder, a.Name, a.ID) < std::tie(b.Catalogue, b.Folder, b.Name, b.ID);
}

} // namespace

DuplicateFinder::DuplicateFinder(std::vector<TQORBDatabase *> catalogues, DuplicateOptions options)
    : m_catalogues(std::move(catalogues)), m_options(options)
{
    // A limit of zero or less is raised to 1, which keeps empty files out whatever the caller
    // passes.
    m_options.MinSize = std::max<std::int64_t>(m_options.MinSize, 1);
}

// Files alone in their size stay in the returned list; only their sizes go to singleSizes, and the
// caller separates them with TakeSingles.
std::vector<DuplicateFile> DuplicateFinder::Candidates(bool all, std::vector<std::int64_t> &singleSizes)
{
    m_completed = true;
    SizeCounts counts;
    const bool sharedOnly = !all && m_catalogues.size() == 1;
    for (TQORBDatabase *database : m_catalogues)
        if (!database->IsOpen() || !CountSizes(*database, m_options.MinSize, sharedOnly, counts))
            m_completed = false;

    std::vector<DuplicateFile> files;
    for (int index = 0; index < static_cast<int>(m_catalogues.size()) && m_completed; ++index) {
        TQORBDatabase &database = *m_catalogues[static_cast<std::size_t>(index)];
        TQORBContext &context = *database.Context();
        const QByteArray sql = QByteArray("SELECT ID, ParentID, FileSize, Name") + kFileRows;
        EngineStatement rows;
        if (!rows.Prepare(context.Database(), context.Transaction(), sql.constData(), kTagRowsPrepare)) {
            m_completed = false;
            break;
        }
        rows.SetInt64(0, m_options.MinSize);
        if (!rows.Execute(context.Transaction(), kTagRowsExecute)) {
            m_completed = false;
            break;
        }
        // Marks where this catalogue's rows begin. Folder IDs mean something only within their own
        // catalogue, so just these rows may be placed with its Placement.
        const std::size_t first = files.size();
        while (rows.Fetch(kTagRowsFetch)) {
            if (Stopped()) {
                rows.CloseCursor();
                m_completed = false;
                return {};
            }
            const std::int64_t size = rows.Int64(2);
            // A first cut by the raw counts, which still include archive members and files outside
            // the branch. It keeps rows that cannot have a partner out of memory; the exact count
            // follows once the rows are placed.
            if (!all && CountOf(counts, size) < 2)
                continue;
            DuplicateFile file;
            file.Catalogue = index;
            file.ID = rows.Long(0);
            file.ParentID = rows.Long(1);
            file.Size = size;
            file.Name = QString::fromUtf8(rows.Text(3));
            files.push_back(std::move(file));
        }
        // Placed once the rows are all fetched: the folder reads run on the same transaction.
        Placement placement(database, m_options.FolderID);
        const auto kept = std::remove_if(files.begin() + static_cast<std::ptrdiff_t>(first), files.end(),
                                         [&](DuplicateFile &file) {
                                             const Place &place = placement.Of(file.ParentID);
                                             file.Folder = place.Path;
                                             return !place.OnDisk || !place.InBranch;
                                         });
        files.erase(kept, files.end());
    }
    if (!m_completed)
        return {};

    // What is left decides which sizes are shared: a size shared only with an archive
    // member or a file outside the branch is a size of one.
    SizeCounts left;
    for (const DuplicateFile &file : files)
        ++left[file.Size];
    // Automatic reads the checksums too, because Resolve can choose only after seeing which
    // catalogues have them.
    const bool wantSums = m_options.By != DuplicateKey::NameSize;
    for (DuplicateFile &file : files) {
        // If size 500 belongs to one disk file and one archive member, counts says 2 but left says
        // 1, so the size goes to singleSizes and no properties are read for the file.
        if (CountOf(left, file.Size) < 2) {
            singleSizes.push_back(file.Size);
            continue;
        }
        if (!wantSums)
            continue;
        if (Stopped()) {
            m_completed = false;
            return {};
        }
        FilePtr record = TQORBFile::Acquire(file.ID);
        // When the notes cannot be read the checksum stays empty and the file is treated as having
        // none; the run still counts as completed.
        if (m_catalogues[static_cast<std::size_t>(file.Catalogue)]->ReadNotes(*record))
            file.Checksum = ChecksumIn(record->Properties);
    }
    return files;
}

DuplicateKey DuplicateFinder::Resolve(const std::vector<DuplicateFile> &candidates) const
{
    if (m_options.By != DuplicateKey::Automatic)
        return m_options.By;
    // Checksums decide where every catalogue that has files to compare holds some.
    std::map<int, bool> hasSums;
    for (const DuplicateFile &file : candidates) {
        // The lookup adds a false entry for a catalogue seen for the first time, so only
        // catalogues with candidates have a say. One file with a checksum is enough for its
        // catalogue. If catalogue 0 has some and catalogue 1 none, the answer is NameSize; with no
        // candidates at all it is Checksum.
        bool &has = hasSums[file.Catalogue];
        has = has || !file.Checksum.isEmpty();
    }
    for (const auto &[catalogue, has] : hasSums)
        if (!has)
            return DuplicateKey::NameSize;
    return DuplicateKey::Checksum;
}

std::vector<std::vector<DuplicateFile>> DuplicateFinder::Grouped(std::vector<DuplicateFile> files) const
{
    std::map<std::pair<std::int64_t, QString>, std::vector<DuplicateFile>> groups;
    for (DuplicateFile &file : files) {
        const QString &key = m_used == DuplicateKey::Checksum ? file.Checksum : file.Name;
        // Files without a key are dropped here, as equal size alone proves nothing. The map copies
        // the key before push_back moves the file, which matters because key refers to a string
        // inside that file.
        if (!key.isEmpty())
            groups[{file.Size, key}].push_back(std::move(file));
    }
    std::vector<std::vector<DuplicateFile>> result;
    result.reserve(groups.size());
    for (auto &[key, members] : groups) {
        std::sort(members.begin(), members.end(), PathOrder);
        result.push_back(std::move(members));
    }
    return result;
}

std::vector<DuplicateGroup> DuplicateFinder::FindDuplicates()
{
    std::vector<std::int64_t> singleSizes;
    std::vector<DuplicateFile> candidates = Candidates(false, singleSizes);
    // The files taken out are discarded, as they cannot have a duplicate. Left in, their unread
    // checksums could tip Resolve towards NameSize.
    TakeSingles(candidates, std::move(singleSizes));
    m_used = Resolve(candidates);
    std::vector<DuplicateGroup> groups;
    for (std::vector<DuplicateFile> &members : Grouped(std::move(candidates))) {
        if (members.size() < 2)
            continue;
        DuplicateGroup group;
        group.Size = members.front().Size;
        group.Key = m_used == DuplicateKey::Checksum ? members.front().Checksum : members.front().Name;
        group.Files = std::move(members);
        groups.push_back(std::move(group));
    }
    // Grouped delivers groups by rising size and then key, and the stable sort keeps the key order
    // within a size: (100, b), (200, a), (200, c) becomes (200, a), (200, c), (100, b).
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup &a, const DuplicateGroup &b) {
        return a.Size > b.Size;
    });
    return groups;
}

std::vector<DuplicateFile> DuplicateFinder::FindUnique()
{
    std::vector<std::int64_t> singleSizes;
    // Asks for all sizes, because a file whose size occurs once is itself part of the answer.
    std::vector<DuplicateFile> shared = Candidates(true, singleSizes);
    // Unique by size alone, so these need neither a checksum nor a name comparison.
    std::vector<DuplicateFile> unique = TakeSingles(shared, std::move(singleSizes));
    m_used = Resolve(shared);
    for (std::vector<DuplicateFile> &members : Grouped(std::move(shared)))
        if (members.size() == 1)
            unique.push_back(std::move(members.front()));
    // The list holds the files alone in their size first and those alone in their group after
    // them, so it needs one sort over both.
    std::sort(unique.begin(), unique.end(), PathOrder);
    return unique;
}

} // namespace quorbis
