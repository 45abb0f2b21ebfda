#pragma once
// Conditions the engine can test while it reads the catalogue, so that only rows
// that may pass the search's tests cross the API. Each condition admits every row
// the search's own tests admit (and perhaps more): the tests still run on every
// row that comes back.

#include "search/SearchingParams.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <cstdint>

namespace quorbis {

class EngineStatement;

class SearchPrefilter {
public:
    explicit SearchPrefilter(const TSearchingParams &params);

    // For every mask, a run of at least two characters every matching name holds
    // whatever its case, as the engine's case-blind CONTAINING compares them;
    // empty when some mask has none (a name could then match without any).
    static QList<QByteArray> MaskLiterals(const QStringList &masks);

    // False when no condition could be set: every row would come back.
    bool Usable() const { return !m_literals.isEmpty() || m_sizeFrom > 0 || m_sizeUpto > 0; }
    // The conditions joined with AND, over the alias "e", with "?" for every value.
    QByteArray Condition() const;
    // Binds the values of Condition(), the first at parameter position first.
    void Bind(EngineStatement &statement, int first) const;

private:
    QList<QByteArray> m_literals;
    std::int64_t m_sizeFrom = 0; // bytes; 0 = no bound
    std::int64_t m_sizeUpto = 0;
};

} // namespace quorbis
