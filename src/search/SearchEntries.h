#pragma once
// Rows of the catalogue as the search reads them: only the columns its tests look
// at, the names kept side by side in one buffer instead of one string each.

#include "entry/QORBFile.h"
#include "search/SearchingParams.h"
#include "shell/ShrUtils.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <vector>

namespace quorbis {

class EngineStatement;

struct SearchEntry {
    std::int32_t ID = 0;
    std::int32_t ParentID = 0;
    std::int64_t FileSize = 0;
    DateTime Date = 0; // the date the search compares; 0 without a date filter
    std::uint32_t NameStart = 0;
    std::uint32_t NameLength = 0;
    char AttachType = atNone;
    bool HasChildren = false;
    bool HasNotes = true; // false only when both the comment and the properties are NULL
};

class SearchEntries {
public:
    // The column list of a search row, every column qualified with the alias "e";
    // a column no test of params reads is a typed NULL, which the engine hands over
    // for less.
    static QByteArray Columns(const TSearchingParams &params);
    // How many columns Columns() lists; a query may add its own after them.
    static constexpr int kColumnCount = 7;

    // Appends the fetched row of a statement selecting Columns(); dateKind as in
    // TSearchingParams::FileDate.
    void Append(const EngineStatement &row, std::int32_t dateKind);
    // Appends entry with its name; NameStart and NameLength are set here.
    void Append(const SearchEntry &entry, QByteArrayView name);
    void Clear();
    void SortByID();

    std::size_t Count() const { return m_rows.size(); }
    SearchEntry &Row(std::size_t index) { return m_rows[index]; }
    const SearchEntry &Row(std::size_t index) const { return m_rows[index]; }
    const std::vector<SearchEntry> &Rows() const { return m_rows; }
    QByteArrayView Name(const SearchEntry &entry) const
    {
        return QByteArrayView(m_names).sliced(entry.NameStart, entry.NameLength);
    }

private:
    std::vector<SearchEntry> m_rows;
    QByteArray m_names;
};

} // namespace quorbis
