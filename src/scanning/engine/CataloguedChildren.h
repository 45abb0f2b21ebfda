#pragma once
// A folder's rows as the catalogue has them, found by the name each has on the
// disk (an entry the user renamed by its disk name), and which of them a listing of
// the folder has met: what a rescan and a verification walk side by side.

#include "entry/QORBFile.h"

#include <QMultiHash>
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quorbis {

class TQORBDatabase;

class CataloguedChildren {
public:
    // renamed: entry ID -> the name on the disk of entries the user renamed.
    CataloguedChildren(TQORBDatabase &database, std::int32_t folderId,
                       const std::unordered_map<std::int32_t, QString> &renamed);

    // The row not met yet of that disk name (as a row keeps it) and kind, the oldest
    // of several, now met; null when there is none.
    const TQORBFile *TakeMatch(const QString &diskName, bool isFolder);

    struct Unmet {
        const TQORBFile *row;
        QString diskName;
    };
    // The rows no name met, in row order.
    std::vector<Unmet> Unmatched() const;

    TQORBFileList &Rows() { return m_rows; }

private:
    TQORBFileList m_rows;
    std::vector<QString> m_diskNames;
    QMultiHash<QString, int> m_byName;
    std::vector<bool> m_matched;
};

// The name as a row keeps it (cut to 260 bytes of UTF-8).
QString StoredName(const QString &name);

} // namespace quorbis
