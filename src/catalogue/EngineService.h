#pragma once
// The engine's services manager: the embedded one in this process ("service_mgr"),
// or a server's ("host[/port]:service_mgr"), attached for one or more actions
// (backup, restore, validation) and detached when the object goes.

#include "catalogue/EngineStatus.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace quorbis {

// A parameter buffer of the engine's: an attach's, a service's or an action's.
class ParameterBuffer {
public:
    void Byte(char value) { m_bytes.push_back(value); }
    void Text1(char item, const QByteArray &text); // one-byte length (attach)
    void Text2(char item, const QByteArray &text); // two-byte length (actions)
    void Number(char item, std::uint32_t value);
    unsigned short Size() const { return static_cast<unsigned short>(m_bytes.size()); }
    const char *Data() const { return m_bytes.data(); }

private:
    std::string m_bytes;
};

class EngineService {
public:
    EngineService(const QByteArray &manager, const QByteArray &user, const QByteArray &password);
    ~EngineService();
    EngineService(const EngineService &) = delete;
    EngineService &operator=(const EngineService &) = delete;

    // Why the attach or the last action failed; "" when it did not.
    QString Failure() const { return m_status.Failed() ? m_status.Messages().simplified() : QString(); }
    const EngineStatus &Status() const { return m_status; }

    // Starts the action and waits for its end, handing each line of its output to
    // line (when given); "" when it succeeded.
    QString Run(const ParameterBuffer &action, const std::function<void(const QString &)> &line = {});

private:
    EngineStatus m_status;
    isc_svc_handle m_handle = 0;
};

} // namespace quorbis
