#pragma once
// The benchmarks' fast way to fill a large catalogue: rows inserted directly with the
// generator's next value, so the IDs run 1, 2, ... (no change counter, no folder
// totals: the catalogue is built once and only read afterwards).

#include "catalogue/QORBContext.h"
#include "catalogue/QORBDatabase.h"

#include <QByteArray>
#include <cstdint>

namespace quorbis {

class BulkWriter {
public:
    explicit BulkWriter(TQORBDatabase &db) : m_context(*db.Context())
    {
        m_insert.Prepare(m_context.Database(), m_context.Transaction(),
                         "INSERT INTO TBL_ENTRIES (ID, ParentID, Attributes, Created, Modified, "
                         "Accessed, FileSize, Name, AttachType, Comment, Attach) "
                         "VALUES (GEN_ID(GEN_ENTRIES_ID, 1), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         kTag);
    }

    std::int32_t Add(std::int32_t parent, std::uint32_t attributes, std::int64_t size, const QByteArray &name,
                     const QByteArray &comment = {}, const QByteArray &text = {})
    {
        const DateTime date = 45000 + (m_count % 1000);
        m_insert.SetLong(0, parent);
        m_insert.SetLong(1, static_cast<std::int32_t>(attributes));
        m_insert.SetTimestamp(2, date);
        m_insert.SetTimestamp(3, date);
        m_insert.SetTimestamp(4, date);
        m_insert.SetInt64(5, size);
        m_insert.SetText(6, name);
        m_insert.SetChar(7, text.isEmpty() ? atNone : atText);
        SetBlob(8, comment);
        SetBlob(9, text);
        m_insert.Execute(m_context.Transaction(), kTag);
        if (++m_count % 20000 == 0)
            m_context.Commit();
        return m_count;
    }

private:
    static constexpr const char *kTag = "{E291A475-B287-404D-9922-CB336F73D2C1}";

    void SetBlob(int index, const QByteArray &bytes)
    {
        if (bytes.isEmpty()) {
            m_insert.SetNull(index);
            return;
        }
        const ISC_QUAD id = m_context.PutBlob(bytes);
        m_insert.SetBlob(index, &id);
    }

    TQORBContext &m_context;
    EngineStatement m_insert;
    std::int32_t m_count = 0;
};

} // namespace quorbis
