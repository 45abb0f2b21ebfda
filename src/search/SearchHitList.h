#pragma once
// The list that shows a search's hits (the main window's Search list). It owns the
// hit records; the search hands each one over on the list's own thread, so nothing
// that paints the list ever reads a container the search worker grows.

#include "entry/QORBFile.h"

#include <QString>

namespace quorbis {

class SearchHitList {
public:
    virtual ~SearchHitList() = default;

    // Drops every earlier hit: a search that does not accumulate starts here.
    virtual void ClearHits() = 0;
    // Takes one hit over; folder is the catalogue path of the folder holding it,
    // catalogue the file of its catalogue in a library search ("" for the open one).
    virtual void AddHit(FilePtr hit, const QString &folder, const QString &catalogue = {}) = 0;
    // The search has ended: the list sorts itself by its sort column.
    virtual void HitsEnded() = 0;
    virtual int HitCount() const = 0;
};

} // namespace quorbis
