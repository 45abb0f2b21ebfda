#pragma once
// An XSQLDA descriptor with room for a fixed number of variables, each with a
// data buffer and a null indicator owned here.

#include <ibase.h>

#include <cstddef>
#include <vector>

namespace quorbis {

class SqlDescriptor {
public:
    explicit SqlDescriptor(int room = 20);
    SqlDescriptor(const SqlDescriptor &) = delete;
    SqlDescriptor &operator=(const SqlDescriptor &) = delete;

    XSQLDA *Get() { return reinterpret_cast<XSQLDA *>(m_raw.data()); }
    const XSQLDA *Get() const { return reinterpret_cast<const XSQLDA *>(m_raw.data()); }
    int Room() const { return m_room; }
    // Variables the engine described (may exceed Room: then describe again).
    int Count() const { return Get()->sqld; }
    XSQLVAR &Var(int index) { return Get()->sqlvar[index]; }
    const XSQLVAR &Var(int index) const { return Get()->sqlvar[index]; }

    // Points variable index at a buffer of at least size bytes owned here (aligned
    // for any value) and at its indicator; returns the buffer.
    char *Bind(int index, short type, std::size_t size);
    // Gives every described variable a buffer of its described type and length.
    void BindDescribed();

private:
    struct Storage {
        std::vector<std::max_align_t> data;
        short indicator = 0;
    };
    int m_room;
    std::vector<std::max_align_t> m_raw;
    std::vector<Storage> m_storage;
};

} // namespace quorbis
