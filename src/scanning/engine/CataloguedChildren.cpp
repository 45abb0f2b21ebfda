/*
 * Pairs a folder's rows with the names a disk listing meets. One index ties m_rows, m_diskNames
 * and m_matched together, and m_byName leads from a name to it. TakeMatch uses rows up, so
 * Unmatched means something only after the whole listing; the pointers both return lead into
 * m_rows.
 */
#include "scanning/engine/CataloguedChildren.h"

#include "catalogue/CatalogueText.h"
#include "catalogue/QORBDatabase.h"

namespace quorbis {

QString StoredName(const QString &name)
{
    constexpr qsizetype kMostBytesPerUnit = 3; // a UTF-16 unit never takes more in UTF-8
    // With 260 bytes, names of up to 86 units (258 bytes at most) skip the encoding; from 87 on
    // the real length must be measured.
    if (name.size() * kMostBytesPerUnit <= TQORBDatabase::kNameBytes)
        return name;
    return QString::fromUtf8(CutUtf8(name, TQORBDatabase::kNameBytes));
}

CataloguedChildren::CataloguedChildren(TQORBDatabase &database, std::int32_t folderId,
                                       const std::unordered_map<std::int32_t, QString> &renamed)
{
    database.ReadChildren(folderId, m_rows);
    m_matched.assign(static_cast<std::size_t>(m_rows.Count()), false);
    for (int i = 0; i < m_rows.Count(); ++i) {
        const TQORBFile &row = m_rows.Items(i);
        const auto found = renamed.find(row.ID);
        m_diskNames.push_back(found == renamed.end() ? row.Name : found->second);
        m_byName.insert(m_diskNames.back(), i);
    }
}

const TQORBFile *CataloguedChildren::TakeMatch(const QString &diskName, bool isFolder)
{
    const QString key = StoredName(diskName);
    int found = -1;
    // Equal keys come in no useful order, so IDs are compared: of rows 12 and 7 the first call
    // takes 7, the next 12, a third gets null.
    for (auto it = m_byName.constFind(key); it != m_byName.cend() && it.key() == key; ++it) {
        const TQORBFile &child = m_rows.Items(*it);
        if (!m_matched[static_cast<std::size_t>(*it)] && child.IsFolder() == isFolder
            && (found < 0 || child.ID < m_rows.Items(found).ID))
            found = *it;
    }
    if (found < 0)
        return nullptr;
    m_matched[static_cast<std::size_t>(found)] = true;
    return &m_rows.Items(found);
}

std::vector<CataloguedChildren::Unmet> CataloguedChildren::Unmatched() const
{
    std::vector<Unmet> unmet;
    for (int i = 0; i < m_rows.Count(); ++i)
        if (!m_matched[static_cast<std::size_t>(i)])
            unmet.push_back({&m_rows.Items(i), m_diskNames[static_cast<std::size_t>(i)]});
    return unmet;
}

} // namespace quorbis
