/*
 * Packs parameters into the engine's byte format and runs actions over a service attachment. The
 * constructor attaches, Run starts an action and reads its output until that ends, and the
 * destructor detaches. A failed attach throws nothing here: it stays in m_status, where Failure
 * and Run find it.
 */
#include "catalogue/EngineService.h"

#include <algorithm>

namespace quorbis {

void ParameterBuffer::Text1(char item, const QByteArray &text)
{
    // The length has to fit one byte, so a text of 300 bytes is written as length 255 and its
    // first 255 bytes.
    const auto size = static_cast<std::size_t>(std::min<qsizetype>(text.size(), 255));
    Byte(item);
    Byte(static_cast<char>(size));
    m_bytes.append(text.constData(), size);
}

void ParameterBuffer::Text2(char item, const QByteArray &text)
{
    Byte(item);
    // Low byte first: a path of 300 bytes gives 44, then 1.
    Byte(static_cast<char>(text.size() & 0xFF));
    Byte(static_cast<char>((text.size() >> 8) & 0xFF));
    m_bytes.append(text.constData(), static_cast<std::size_t>(text.size()));
}

void ParameterBuffer::Number(char item, std::uint32_t value)
{
    Byte(item);
    for (int i = 0; i < 4; ++i)
        Byte(static_cast<char>((value >> (8 * i)) & 0xFF));
}

EngineService::EngineService(const QByteArray &manager, const QByteArray &user, const QByteArray &password)
{
    ParameterBuffer spb;
    spb.Byte(isc_spb_version);
    spb.Byte(isc_spb_current_version);
    spb.Text1(isc_spb_user_name, user);
    spb.Text1(isc_spb_password, password);
    isc_service_attach(m_status.Vector(), 0, manager.constData(), &m_handle, spb.Size(), spb.Data());
}

EngineService::~EngineService()
{
    if (m_handle) {
        EngineStatus ignored;
        isc_service_detach(ignored.Vector(), &m_handle);
    }
}

QString EngineService::Run(const ParameterBuffer &action, const std::function<void(const QString &)> &line)
{
    // After a failed attach m_status still holds the reason, which is returned unchanged.
    if (!m_handle)
        return Failure();
    isc_service_start(m_status.Vector(), &m_handle, nullptr, action.Size(), action.Data());
    if (m_status.Failed())
        return Failure();
    const char wanted[] = {isc_info_svc_line};
    for (;;) {
        // An answer is the item byte, two length bytes and the text, so the text starts at offset
        // 3 and has room for 4093 bytes.
        char answer[4096] = {};
        isc_service_query(m_status.Vector(), &m_handle, nullptr, 0, nullptr, sizeof wanted, wanted, sizeof answer,
                          answer);
        if (m_status.Failed())
            return Failure();
        // The action has ended when its output is used up: an empty line.
        const int length = answer[0] == isc_info_svc_line ? isc_vax_integer(answer + 1, 2) : 0;
        if (length <= 0)
            return QString();
        if (line)
            line(QString::fromUtf8(answer + 3, std::min<int>(length, sizeof answer - 3)));
    }
}

} // namespace quorbis
