/*
 * Moves byte arrays into and out of the engine's blobs. Put creates, writes and closes a blob and
 * hands back its id; Get opens one by id, asks its length, reads that much and leaves the closing
 * to the destructor. The object keeps pointers to the caller's database and transaction handles,
 * so both must outlive it. A zero blob handle means closed.
 */
#include "catalogue/EngineBlob.h"

#include "shell/ErrorReport.h"

#include <algorithm>
#include <limits>

namespace quorbis {

namespace {

const char kTagDestroy[] = "{5E2A9C14-7B3D-4F60-A8E1-C4D2B7F93A05}";

const char kTagCreate[] = "{343D6574-EE7E-4DB2-B53D-577469D71322}";
const char kTagOpen[] = "{EC789FDF-5488-4131-B9C9-F4F1D944560C}";
const char kTagPutSegment[] = "{103B23EC-74DD-4C39-A391-5535E9B0C9EC}";
const char kTagInfo[] = "{960DE40E-D8D2-460D-935C-BEF7E6F1A4E2}";
const char kTagGetSegment[] = "{8A45DF50-E6DB-4989-BD93-0A3B7032C42A}";
const char kTagClose[] = "{1487B17C-887B-4ECF-BEBC-6F1ACBD85F16}";

// The client library takes a segment's length as an unsigned short, and this is the largest it
// holds.
constexpr std::int64_t kMaxSegment = 65535;

} // namespace

EngineBlob::~EngineBlob() noexcept
{
    Reported(kTagDestroy, [this] {
        Close();
    });
}

ISC_QUAD EngineBlob::Put(isc_db_handle &database, isc_tr_handle &transaction,
                        const QByteArray &data)
{
    EngineBlob blob(database, transaction);
    if (blob.Create()) {
        blob.Write(data);
        blob.Close();
    }
    return blob.Id();
}

QByteArray EngineBlob::Get(isc_db_handle &database, isc_tr_handle &transaction,
                          const ISC_QUAD &id)
{
    EngineBlob blob(database, transaction);
    if (!blob.Open(id))
        return {};
    // An empty blob, a length that could not be told and one beyond the range of int all give an
    // empty array.
    const std::int64_t length = blob.Length();
    if (length <= 0 || length > std::numeric_limits<int>::max())
        return {};
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    // The array starts uninitialised, so it is cut to the bytes really read: if 100 were announced
    // and reading ended at 60, 60 remain.
    bytes.truncate(static_cast<qsizetype>(blob.Read(bytes.data(), length)));
    return bytes;
}

bool EngineBlob::Create()
{
    // Closes a blob still open from earlier use, whose handle would otherwise be overwritten.
    Close();
    EngineStatus status;
    isc_create_blob2(status.Vector(), m_database, m_transaction, &m_handle, &m_id, 0, nullptr);
    if (!CheckStatus(status, kTagCreate))
        m_handle = 0;
    return m_handle != 0;
}

bool EngineBlob::Open(const ISC_QUAD &id)
{
    Close();
    m_id = id;
    EngineStatus status;
    isc_open_blob2(status.Vector(), m_database, m_transaction, &m_handle, &m_id, 0, nullptr);
    if (!CheckStatus(status, kTagOpen))
        m_handle = 0;
    return m_handle != 0;
}

void EngineBlob::Write(const QByteArray &data)
{
    for (qsizetype done = 0; done < data.size();) {
        // 150000 bytes go out as segments of 65535, 65535 and 18930. Empty data writes no segment
        // at all.
        const auto segment = static_cast<unsigned short>(
            std::min<std::int64_t>(kMaxSegment, data.size() - done));
        EngineStatus status;
        isc_put_segment(status.Vector(), &m_handle, segment, data.constData() + done);
        if (!CheckStatus(status, kTagPutSegment))
            return;
        done += segment;
    }
}

std::int64_t EngineBlob::Length()
{
    const char items[] = {isc_info_blob_total_length};
    // The answer holds the item byte, a two-byte length with the low byte first, then the value,
    // at most 8 bytes here; so the value starts at offset 3.
    char answer[20] = {};
    EngineStatus status;
    isc_blob_info(status.Vector(), &m_handle, sizeof items, items, sizeof answer, answer);
    if (!CheckStatus(status, kTagInfo) || answer[0] != isc_info_blob_total_length)
        return 0;
    const short size = static_cast<short>(isc_vax_integer(answer + 1, 2));
    if (size <= 0 || size > 8)
        return 0;
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(answer + 3), size);
}

std::int64_t EngineBlob::Read(char *buffer, std::int64_t length)
{
    std::int64_t done = 0;
    while (done < length) {
        const auto wanted = static_cast<unsigned short>(std::min(kMaxSegment, length - done));
        unsigned short got = 0;
        EngineStatus status;
        const ISC_STATUS result =
            isc_get_segment(status.Vector(), &m_handle, &got, wanted, buffer + done);
        // isc_segment is no failure: the stored segment is longer than the room offered, and the
        // next call fetches its rest. isc_segstr_eof is the normal end and goes unreported; after
        // another error, the bytes read so far still count.
        if (result != 0 && result != isc_segment) {
            if (result != isc_segstr_eof)
                CheckStatus(status, kTagGetSegment);
            break;
        }
        // May be less than wanted, as a call never reads past the end of a stored segment.
        done += got;
    }
    return done;
}

void EngineBlob::Close()
{
    if (m_handle == 0)
        return;
    EngineStatus status;
    isc_close_blob(status.Vector(), &m_handle);
    CheckStatus(status, kTagClose);
    m_handle = 0;
}

} // namespace quorbis
