#pragma once
// The tests a search runs on one entry besides its text: name masks, size, date and
// attachment kind, shared by the walk of the catalogue and the search index, so that
// both judge an entry alike.

#include "search/SearchEntries.h"
#include "search/SearchingParams.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace quorbis {

class SearchFilter {
public:
    explicit SearchFilter(const TSearchingParams &params);

    // Every test of an entry whose name is already decoded (the walk).
    bool Passes(const SearchEntry &entry, const QString &name) const;
    // The name masks on the name's UTF-8 bytes; ascii tells that every byte is below
    // 128, which lets plain ASCII masks be matched without decoding the name.
    bool PassesName(QByteArrayView name, bool ascii) const;
    // Size, date and attachment kind.
    bool PassesRest(const SearchEntry &entry) const;

    bool PassesDate(DateTime date) const;
    bool PassesAttach(char attachType) const;

    // Looks for the search's text in text; on a hit sets note from noteFormat ("%1"
    // for the excerpt).
    bool FindIn(QByteArrayView text, const QString &noteFormat, QString &note) const;

private:
    bool MasksPass(const QString &name) const;

    const TSearchingParams &m_params;
    std::int64_t m_sizeFrom = 0; // bytes; 0 = no bound
    std::int64_t m_sizeUpto = 0;
    // The masks trimmed and lower-cased when all of them are ASCII; else empty and
    // asciiMasks false.
    bool m_asciiMasks = false;
    std::vector<QByteArray> m_include;
    std::vector<QByteArray> m_exclude;
};

} // namespace quorbis
