#pragma once
// The engine's status vector of one call, and the check that turns a failed call
// into the program's failure report.

#include <ibase.h>

#include <QString>

namespace quorbis {

class EngineStatus {
public:
    ISC_STATUS *Vector() { return m_vector; }
    const ISC_STATUS *Vector() const { return m_vector; }
    bool Failed() const { return m_vector[0] == 1 && m_vector[1] != 0; }
    // The SQL code of the failure, 0 after a successful call.
    long SqlCode() const;
    // The engine's interpreted messages, each followed by CR LF.
    QString Messages() const;
    // "Fatal database error %d - \"%s\"" for a failed call; a plain sentence for a
    // lost connection to a server.
    QString ReportText() const;

private:
    ISC_STATUS_ARRAY m_vector{};
};

// Reports a failed call with the call's tag ("Fatal database error ...");
// returns true when the call succeeded. After the answer No the caller goes on.
bool CheckStatus(const EngineStatus &status, const char *tag);

} // namespace quorbis
