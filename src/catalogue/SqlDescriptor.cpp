/*
 * Keeps an XSQLDA in raw aligned cells and, once the engine has described a statement into it, has
 * BindDescribed point each variable that fits at its own buffer and indicator through Bind.
 */
#include "catalogue/SqlDescriptor.h"

namespace quorbis {

SqlDescriptor::SqlDescriptor(int room)
    : m_room(room),
      m_raw((XSQLDA_LENGTH(room) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)),
      m_storage(static_cast<std::size_t>(room))
{
    Get()->version = SQLDA_VERSION1;
    Get()->sqln = static_cast<ISC_SHORT>(room);
    Get()->sqld = 0;
}

char *SqlDescriptor::Bind(int index, short type, std::size_t size)
{
    Storage &storage = m_storage.at(static_cast<std::size_t>(index));
    const std::size_t cells = (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    // Buffers only grow; growing may move one, so pointers from an earlier Bind of that index go
    // stale.
    if (storage.data.size() < cells)
        storage.data.resize(cells);
    storage.indicator = 0;
    XSQLVAR &var = Var(index);
    var.sqltype = type;
    var.sqldata = reinterpret_cast<ISC_SCHAR *>(storage.data.data());
    var.sqlind = &storage.indicator;
    return var.sqldata;
}

void SqlDescriptor::BindDescribed()
{
    for (int i = 0; i < Count() && i < m_room; ++i) {
        XSQLVAR &var = Var(i);
        const short type = static_cast<short>(var.sqltype | 1); // always with an indicator
        std::size_t size = static_cast<std::size_t>(var.sqllen);
        // A VARYING value starts with a two-byte length: sqllen 20 becomes 22, and 23 bytes are
        // asked for.
        if ((type & ~1) == SQL_VARYING)
            size += sizeof(short);
        Bind(i, type, size + 1);
    }
}

} // namespace quorbis
