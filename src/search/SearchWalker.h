#pragma once
// The search worker: walks one branch of the catalogue in the catalogue's own order
// and hands every entry that passes the criteria to Results and the receiver.

#include "catalogue/QORBFile.h"
#include "catalogue/QORBStatement.h"
#include "search/SearchingParams.h"

#include <QByteArrayView>
#include <cstdint>
#include <vector>

class TSearchWalker {
public:
    // Prepares the walker's statement on params.Database, which must be open.
    explicit TSearchWalker(TSearchingParams &params);
    TSearchWalker(const TSearchWalker &) = delete;
    TSearchWalker &operator=(const TSearchWalker &) = delete;

    // The worker's whole run: the start folder's path, then its branch.
    void Run();
    // Examines the children of id (path is id's catalogue path without the final
    // "\"), and below them when ScanSubfolders is set; stops once Stopped is set.
    void SearchFolder(std::int32_t id, const QString &path);

private:
    struct TChild {
        TQORBFilePtr File;
        bool HasChildren = false;
    };

    // One query per folder with every scalar column and whether a row has children,
    // so that files (archives may hold members) cost no query of their own.
    void ReadChildren(std::int32_t id, std::vector<TChild> &children);
    bool PassesFilters(const TQORBFile &entry) const;
    bool PassesDate(const TQORBFile &entry) const;
    bool PassesAttach(char attachType) const;
    // Comment, then properties, then a cached text; sets the note of the first hit.
    bool FindContent(TQORBFile &entry, QString &note);
    bool FindIn(QByteArrayView text, const QString &noteFormat, QString &note) const;
    void AddHit(std::int32_t id, const QString &note);

    TSearchingParams &m_params;
    TQORBDatabase &m_database;
    std::int64_t m_sizeFrom = 0; // bytes; 0 = no bound
    std::int64_t m_sizeUpto = 0;
    TQORBStatement m_readChildren;
};

// The worker's entry point: runs a TSearchWalker; failures are reported and passed on.
void SearchThread(TSearchingParams &params);
