#pragma once
// Marks kept as named values of TBL_SYSTEM, one per entry ("<prefix><ID>" with a
// fixed ValueStr), read all at once: a rescan asks for thousands of entries and
// must not ask one by one.

#include "catalogue/QORBDatabase.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace quorbis {

// The entry IDs of the values named prefix + a number whose ValueStr is value.
std::vector<std::int32_t> ReadMarkedValueIds(TQORBDatabase &database, const QString &prefix, const QString &value);
// Deletes, in the running transaction, the values named prefix + the ID of an entry
// that no longer exists (a deleted volume's records).
void DropValuesOfGoneEntries(TQORBDatabase &database, const QString &prefix);

} // namespace quorbis
