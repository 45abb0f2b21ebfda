#pragma once
// Gathers a catalogue's rows (in any order) and lays them out as a search index file
// (SearchIndexFormat): walk order, the ID table, the texts and their trigram posting
// lists, the header with the catalogue's identity and the checksum.

#include "search/SearchIndexFormat.h"
#include "shell/ShrUtils.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace quorbis {

// Which catalogue file, in which state, an index describes.
struct CatalogueIdentity {
    QString Path; // absolute and canonical
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t MtimeNs = 0;
    QString ChangeCount;
};

// One row as the search tests it.
struct IndexSourceRow {
    std::int32_t ID = 0;
    std::int32_t ParentID = 0;
    std::int64_t FileSize = 0;
    DateTime Created = 0;
    DateTime Modified = 0;
    DateTime Accessed = 0;
    std::uint32_t Attributes = 0;
    char AttachType = 0;
};

class SearchIndexBuilder {
public:
    // comment and properties as the search reads them (decoded and encoded again);
    // cached only for an entry whose attachment is a cached text.
    void Add(const IndexSourceRow &row, QByteArrayView name, QByteArrayView comment = {},
             QByteArrayView properties = {}, QByteArrayView cached = {});
    std::size_t Count() const { return m_rows.size(); }
    // The whole file.
    QByteArray Build(const CatalogueIdentity &identity) const;

private:
    struct Row {
        IndexSourceRow Source;
        std::uint32_t NameOffset = 0;
        std::uint16_t NameLength = 0;
        std::uint32_t Text = UINT32_MAX; // into m_texts
    };
    struct Text {
        QByteArray Comment;
        QByteArray Properties;
        QByteArray Cached;
    };
    // Row numbers in walk order, each with the end of its branch, and how many lie below the root.
    void WalkOrder(std::vector<std::uint32_t> &order, std::vector<std::uint32_t> &ends,
                   std::uint32_t &rootCount) const;

    std::vector<Row> m_rows;
    QByteArray m_names;
    std::vector<Text> m_texts;
};

} // namespace quorbis
