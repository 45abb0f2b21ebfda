#pragma once
// The rows of one branch that pass a prefilter, in the order the walk of the
// branch meets them: depth first, children by rising ID, a folder before what lies
// below it. Each comes with its parent's catalogue path, so the walker can examine
// it as if it had walked there.

#include "catalogue/EngineStatement.h"
#include "search/SearchEntries.h"
#include "search/SearchPrefilter.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quorbis {

class TQORBContext;

class CandidateBranch {
public:
    struct Candidate {
        std::size_t Row = 0;      // in Entries()
        QString ParentPath;       // without the final "\"
    };

    // Reads the rows of the branch below folderId (whose path is folderPath) that
    // pass prefilter. False when the read failed, was stopped (params.Stopped) or
    // more than maxCount rows passed: the branch is then better walked as a whole.
    bool Read(TQORBContext &context, const TSearchingParams &params,
              const SearchPrefilter &prefilter, const QString &folderPath, std::size_t maxCount);

    const SearchEntries &Entries() const { return m_entries; }
    const std::vector<Candidate> &InWalkOrder() const { return m_order; }
    // How many rows a walk of the branch below folderId meets.
    static std::int32_t CountBranch(TQORBContext &context, std::int32_t folderId);

    // About how many rows lie below folderId, as a scan leaves them: a branch is written
    // in one go, so its IDs run up to the next row written beside it or above it.
    // lastId is the last ID given out. Only a guess: a later scan may add rows anywhere.
    static std::int64_t EstimateRows(TQORBContext &context, std::int32_t folderId,
                                     std::int64_t lastId);

private:
    struct PathNode {
        std::int32_t ParentID = 0;
        QString Name;
        bool Exists = false;
    };

    static std::int32_t CountAll(TQORBContext &context);
    static std::int32_t CountBelow(TQORBContext &context, std::int32_t folderId);
    bool ReadRows(TQORBContext &context, const TSearchingParams &params,
                  const SearchPrefilter &prefilter, std::size_t maxCount);
    // The IDs from just below the branch root down to the entry; empty when the
    // entry does not lie in the branch.
    std::vector<std::int32_t> ChainOf(const SearchEntry &entry, bool &failed);
    const PathNode &Node(std::int32_t id, bool &failed);
    QString PathOf(std::int32_t id);

    TQORBContext *m_context = nullptr;
    std::int32_t m_folderId = 0;
    SearchEntries m_entries;
    std::vector<Candidate> m_order;
    EngineStatement m_readNode;
    std::unordered_map<std::int32_t, PathNode> m_nodes;
    QHash<std::int32_t, QString> m_paths;
};

} // namespace quorbis
