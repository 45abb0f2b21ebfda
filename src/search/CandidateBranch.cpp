/*
 * Finds the search candidates below a folder and puts them in the order of a tree walk, without
 * walking the tree. Read loads the rows that pass the prefilter, follows their parents up to the
 * folder, drops those that never reach it and sorts the rest by their chains of IDs. Parent rows
 * and finished paths are cached for the length of one Read, so shared ancestors are looked up
 * once. The counting methods keep no state; they give the size of a branch exactly or as an
 * estimate.
 */
#include "search/CandidateBranch.h"

#include "catalogue/QORBContext.h"

#include <algorithm>
#include <unordered_set>

namespace quorbis {

namespace {

constexpr const char *kTagPrepare = "{D2197D03-2814-4B24-B0CF-C287DA44DAED}";
constexpr const char *kTagExecute = "{A6336FEC-ADD5-4AEC-B908-6B8FDFE2D542}";
constexpr const char *kTagFetch = "{CEA6643E-BEA9-4606-97C4-AE814670183A}";
constexpr const char *kTagNodePrepare = "{C3CD380B-565F-45D1-B4D2-E6A8C20394B1}";
constexpr const char *kTagNodeExecute = "{BE59DB5B-7352-454B-825C-6AB7A19978A6}";
constexpr const char *kTagNodeFetch = "{E2FE6A95-C551-40BC-A76F-78172974C3F0}";
constexpr const char *kTagCountPrepare = "{F41DFD97-3B4A-4F0B-A62E-37E75A9C7716}";
constexpr const char *kTagCountExecute = "{2263B042-A1BD-49B4-9DFD-DBA9C52686AA}";
constexpr const char *kTagCountFetch = "{779E98D1-FFCB-464D-9D24-8EE77943A1B2}";
constexpr const char *kTagNextPrepare = "{6A03C024-9363-4DD4-AC43-13A29A754925}";
constexpr const char *kTagNextExecute = "{FC05E018-AF33-4C5E-A23F-7F4E70D22C01}";
constexpr const char *kTagNextFetch = "{941C0EAA-410E-49CD-BAFC-496DA3A376BD}";
constexpr const char *kTagCountAllPrepare = "{8013A243-E9D8-4A0B-A336-E05AB2FF2C31}";
constexpr const char *kTagCountAllExecute = "{CFAB0E3E-D2C9-4301-A928-6E1B599DAE4F}";
constexpr const char *kTagCountAllFetch = "{A4CE550B-9F69-4200-9229-6DF00D1C60D3}";

constexpr const char *kNodeSql = "SELECT ParentID, Name FROM TBL_ENTRIES WHERE ID = ?";
// A row's parent and its next sibling by ID.
constexpr const char *kNextSql =
    "SELECT p.ParentID, (SELECT MIN(c.ID) FROM TBL_ENTRIES c WHERE c.ParentID = p.ParentID "
    "AND c.ID > p.ID) FROM TBL_ENTRIES p WHERE p.ID = ?";
// The top: the parent key leaves no row hanging from a missing parent.
constexpr const char *kCountAllSql = "SELECT COUNT(*) FROM TBL_ENTRIES WHERE ID <> 0";
// Below it, every row that has children, with its own parent and how many children
// it has: one pass over the parent index, where following a branch down costs a
// lookup per row.
constexpr const char *kCountSql =
    "SELECT g.ParentID, p.ParentID, g.N FROM (SELECT ParentID, COUNT(*) AS N FROM TBL_ENTRIES "
    "WHERE ID <> 0 GROUP BY ParentID) g LEFT JOIN TBL_ENTRIES p ON p.ID = g.ParentID";

// Deeper than any real catalogue: a chain this long loops, and the walk never
// reaches its rows.
constexpr std::size_t kMaxDepth = 4096;

} // namespace

bool CandidateBranch::Read(TQORBContext &context, const TSearchingParams &params,
                           const SearchPrefilter &prefilter, const QString &folderPath,
                           std::size_t maxCount)
{
    // Kept for Node, which runs its queries while the chains are followed.
    m_context = &context;
    m_folderId = params.FolderID;
    m_order.clear();
    m_nodes.clear();
    m_paths.clear();
    // The folder's own path is put in first: it is where the recursion of PathOf ends.
    m_paths.insert(m_folderId, folderPath);
    if (!ReadRows(context, params, prefilter, maxCount)
        || !m_readNode.Prepare(context.Database(), context.Transaction(), kNodeSql, kTagNodePrepare))
        return false;

    // A chain holds the IDs from just below the folder down to the entry. For entries 5 and 7 in
    // the folder and 9 inside 5, the chains {5}, {5, 9} and {7} sort into a depth-first walk with
    // siblings by ascending ID.
    std::vector<std::pair<std::vector<std::int32_t>, std::size_t>> keyed;
    bool failed = false;
    for (std::size_t row = 0; row < m_entries.Count() && !failed && !params.Stopped(); ++row) {
        std::vector<std::int32_t> chain = ChainOf(m_entries.Row(row), failed);
        if (!chain.empty())
            keyed.emplace_back(std::move(chain), row);
    }
    // A partial list is never handed on as a result: a failed query or a stop makes the whole read
    // fail.
    if (failed || params.Stopped())
        return false;
    // A chain that is the start of another sorts first: a folder before its contents.
    std::sort(keyed.begin(), keyed.end());
    m_order.reserve(keyed.size());
    for (const auto &[chain, row] : keyed)
        m_order.push_back({row, PathOf(m_entries.Row(row).ParentID)});
    return true;
}

// False covers a failed query, a stop and too many rows alike. Whether a row lies below the folder
// is not settled here but later by ChainOf.
bool CandidateBranch::ReadRows(TQORBContext &context, const TSearchingParams &params,
                               const SearchPrefilter &prefilter, std::size_t maxCount)
{
    m_entries.Clear();
    const QByteArray sql = "SELECT " + SearchEntries::Columns(params)
                           + " FROM TBL_ENTRIES e WHERE e.ID <> 0 AND " + prefilter.Condition();
    EngineStatement read;
    if (!read.Prepare(context.Database(), context.Transaction(), sql.constData(), kTagPrepare))
        return false;
    prefilter.Bind(read, 0);
    if (!read.Execute(context.Transaction(), kTagExecute))
        return false;
    while (read.Fetch(kTagFetch)) {
        // Tested after a row has been fetched but before it is kept: with a limit of 100, exactly
        // 100 rows succeed and the 101st makes the read fail.
        if (m_entries.Count() == maxCount || params.Stopped()) {
            read.CloseCursor();
            return false;
        }
        m_entries.Append(read, params.FileDate);
    }
    return true;
}

std::vector<std::int32_t> CandidateBranch::ChainOf(const SearchEntry &entry, bool &failed)
{
    std::vector<std::int32_t> chain{entry.ID};
    std::int32_t parent = entry.ParentID;
    // When the searched folder is the root, ID 0, this condition ends the climb before the test
    // for 0 below can reject the entry.
    while (parent != m_folderId) {
        // Past the catalogue root, below a row that is gone, or round a loop: the
        // walk of the branch never meets the entry.
        if (parent == 0 || chain.size() > kMaxDepth)
            return {};
        const PathNode &node = Node(parent, failed);
        // A failed query also leaves Exists unset, so the chain comes back empty and the caller
        // tells the two cases apart by the failed flag.
        if (!node.Exists)
            return {};
        chain.push_back(parent);
        parent = node.ParentID;
    }
    // Collected from the entry upwards, but the sort needs the topmost folder first.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// The returned reference stays valid while further nodes are added, as an unordered_map does not
// move its elements.
const CandidateBranch::PathNode &CandidateBranch::Node(std::int32_t id, bool &failed)
{
    const auto known = m_nodes.find(id);
    if (known != m_nodes.end())
        return known->second;
    // The entry is made before the query, so a missing row is remembered too, with Exists unset,
    // and is not asked for again.
    PathNode &node = m_nodes[id];
    m_readNode.SetLong(0, id);
    if (!m_readNode.Execute(m_context->Transaction(), kTagNodeExecute)) {
        failed = true;
        return node;
    }
    if (m_readNode.Fetch(kTagNodeFetch)) {
        node.ParentID = m_readNode.Long(0);
        node.Name = QString::fromUtf8(m_readNode.Text(1));
        node.Exists = true;
        // One row is expected per ID; closing the cursor readies the statement for the next
        // parent.
        m_readNode.CloseCursor();
    }
    return node;
}

// Builds the path from the parent's path and stores it, so siblings share the work. With "A" as
// the folder's path, a child "Docs" gives "A\Docs". The depth limit in ChainOf also bounds this
// recursion.
QString CandidateBranch::PathOf(std::int32_t id)
{
    const auto known = m_paths.constFind(id);
    if (known != m_paths.cend())
        return *known;
    // Every ancestor of a kept candidate was read while its chain was followed.
    const PathNode &node = m_nodes.at(id);
    const QString path = PathOf(node.ParentID) + QLatin1Char('\\') + node.Name;
    m_paths.insert(id, path);
    return path;
}

std::int32_t CandidateBranch::CountBranch(TQORBContext &context, std::int32_t folderId)
{
    // The whole catalogue needs just a plain row count; a smaller branch has to be gathered from
    // the parent links.
    return folderId == 0 ? CountAll(context) : CountBelow(context, folderId);
}

std::int32_t CandidateBranch::CountAll(TQORBContext &context)
{
    EngineStatement count;
    if (!count.Prepare(context.Database(), context.Transaction(), kCountAllSql, kTagCountAllPrepare)
        || !count.Execute(context.Transaction(), kTagCountAllExecute) || !count.Fetch(kTagCountAllFetch))
        return 0;
    const std::int64_t rows = count.Int64(0);
    count.CloseCursor();
    return static_cast<std::int32_t>(std::min<std::int64_t>(rows, INT32_MAX));
}

// Adds up the child counts of the folder and of the rows below it that have children. If folder 1
// has 2 children and one of them, 5, has 3, the groups for 1 and 5 give 2 + 3 = 5. The folder
// itself is not counted, and a failed query gives 0.
std::int32_t CandidateBranch::CountBelow(TQORBContext &context, std::int32_t folderId)
{
    EngineStatement read;
    if (!read.Prepare(context.Database(), context.Transaction(), kCountSql, kTagCountPrepare)
        || !read.Execute(context.Transaction(), kTagCountExecute))
        return 0;
    std::unordered_map<std::int32_t, std::int64_t> childCount;
    std::unordered_multimap<std::int32_t, std::int32_t> parentsBelow; // parent -> child with children
    while (read.Fetch(kTagCountFetch)) {
        if (read.IsNull(0))
            continue;
        const std::int32_t id = read.Long(0);
        childCount[id] = read.Int64(2);
        // The catalogue root is never a child; a missing row is not one either.
        if (id != 0 && !read.IsNull(1))
            parentsBelow.emplace(read.Long(1), id);
    }
    // The rows a walk from folderId meets; each parent once, should the rows loop.
    std::int64_t rows = 0;
    std::unordered_set<std::int32_t> seen{folderId};
    std::vector<std::int32_t> pending{folderId};
    while (!pending.empty()) {
        const std::int32_t id = pending.back();
        pending.pop_back();
        const auto count = childCount.find(id);
        // A folder without children has no group and adds nothing.
        rows += count == childCount.end() ? 0 : count->second;
        const auto [first, last] = parentsBelow.equal_range(id);
        for (auto child = first; child != last; ++child)
            if (seen.insert(child->second).second)
                pending.push_back(child->second);
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(rows, INT32_MAX));
}

// Judges the size of a branch by the gap between IDs, which fits as far as the rows of a branch
// were numbered together. It climbs until the folder or an ancestor has a later sibling. For
// folder 10 without one, whose parent's next sibling is 50, the estimate is 50 - 10 = 40.
std::int64_t CandidateBranch::EstimateRows(TQORBContext &context, std::int32_t folderId,
                                           std::int64_t lastId)
{
    EngineStatement next;
    if (!next.Prepare(context.Database(), context.Transaction(), kNextSql, kTagNextPrepare))
        return lastId;
    std::int32_t id = folderId;
    // Reaching the root ends the climb, and the depth limit ends it when the parent links loop.
    for (std::size_t depth = 0; id != 0 && depth < kMaxDepth; ++depth) {
        next.SetLong(0, id);
        if (!next.Execute(context.Transaction(), kTagNextExecute) || !next.Fetch(kTagNextFetch))
            break;
        const bool hasNext = !next.IsNull(1);
        // Read before the cursor is closed; the value has a meaning only when hasNext is true.
        const std::int32_t following = next.Long(1);
        id = next.Long(0);
        next.CloseCursor();
        if (hasNext)
            return following - folderId;
    }
    // No later sibling up to the root: the branch is taken to run to the last ID.
    return lastId - folderId;
}

} // namespace quorbis
