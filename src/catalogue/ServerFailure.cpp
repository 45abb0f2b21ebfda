/*
 * Sorts a failed engine call into one kind of server failure and turns that kind into a sentence
 * or a language key. ClassifyServerFailure gathers the error codes of the status vector and tests
 * them in a fixed order, so the first group that matches decides. Beside it stand a loss counter
 * shared by the process and a flag held per thread. Classifying does not touch the counter;
 * NoteConnectionLoss has to be called for that.
 */
#include "catalogue/ServerFailure.h"

#include "catalogue/EngineStatus.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace quorbis {

namespace {

// The error codes of a status vector, in order (their arguments left out).
std::vector<ISC_STATUS> Codes(const EngineStatus &status)
{
    std::vector<ISC_STATUS> codes;
    const ISC_STATUS *item = status.Vector();
    constexpr int kMaxItems = ISC_STATUS_LENGTH - 1;
    // A string argument takes three items (type, length, pointer), other clusters two. For gds,
    // code, cstring, length, pointer, end the index goes 0, 2, 5 and stops. The bound of one less
    // than the array keeps item[i + 1] inside it.
    for (int i = 0; i < kMaxItems && item[i] != isc_arg_end; i += item[i] == isc_arg_cstring ? 3 : 2) {
        if (item[i] == isc_arg_gds)
            codes.push_back(item[i + 1]);
    }
    return codes;
}

bool Holds(const std::vector<ISC_STATUS> &codes, ISC_STATUS code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::atomic<unsigned> connectionLosses{0};
// Starts false in each new thread, so a thread has to call TellConnectionLossesHere itself.
thread_local bool lossesToldHere = false;

} // namespace

unsigned ConnectionLossesSeen()
{
    return connectionLosses.load(std::memory_order_acquire);
}

void NoteConnectionLoss()
{
    connectionLosses.fetch_add(1, std::memory_order_acq_rel);
}

void TellConnectionLossesHere()
{
    lossesToldHere = true;
}

bool ConnectionLossesToldHere()
{
    return lossesToldHere;
}

ServerFailure ClassifyServerFailure(const EngineStatus &status)
{
    if (!status.Failed())
        return ServerFailure::None;
    const std::vector<ISC_STATUS> codes = Codes(status);
    if (Holds(codes, isc_login))
        return ServerFailure::LoginRefused;
    if (Holds(codes, isc_host_unknown) || Holds(codes, isc_net_lookup_err))
        return ServerFailure::UnknownHost;
    // Refused, or answered by something that is no catalogue server.
    if (Holds(codes, isc_net_connect_err) || Holds(codes, isc_connect_reject))
        return ServerFailure::NotListening;
    // Tested after the connect errors: a vector with both isc_network_error and
    // isc_net_connect_err is NotListening, not a loss.
    if (Holds(codes, isc_net_read_err) || Holds(codes, isc_net_write_err) || Holds(codes, isc_conn_lost)
        || Holds(codes, isc_lost_db_connection) || Holds(codes, isc_network_error) || Holds(codes, isc_shutdown)
        || Holds(codes, isc_att_shutdown) || Holds(codes, isc_net_server_shutdown))
        return ServerFailure::ConnectionLost;
    // Both codes are needed, as an I/O error without the open error does not count as a missing
    // catalogue.
    if (Holds(codes, isc_io_error) && Holds(codes, isc_io_open_err))
        return ServerFailure::CatalogueMissing;
    return ServerFailure::None;
}

QString ServerFailureText(ServerFailure failure)
{
    switch (failure) {
    case ServerFailure::None: return {};
    case ServerFailure::LoginRefused: return QStringLiteral("The server refused the user name or password.");
    case ServerFailure::UnknownHost: return QStringLiteral("The server's host name is unknown.");
    case ServerFailure::NotListening:
        return QStringLiteral("No catalogue server answers there: it is not running, or a firewall is in the way.");
    case ServerFailure::CatalogueMissing: return QStringLiteral("The server has no such catalogue, or cannot open it.");
    case ServerFailure::ConnectionLost:
        return QStringLiteral("The connection to the server was lost; what was saved before is kept.");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString ServerFailureKey(ServerFailure failure)
{
    switch (failure) {
    case ServerFailure::None: return {};
    case ServerFailure::LoginRefused: return QStringLiteral("msgErrServerLogin");
    case ServerFailure::UnknownHost: return QStringLiteral("msgErrServerHost");
    case ServerFailure::NotListening: return QStringLiteral("msgErrServerNotListening");
    case ServerFailure::CatalogueMissing: return QStringLiteral("msgErrServerCatalogue");
    case ServerFailure::ConnectionLost: return QStringLiteral("msgErrServerLost");
    }
    return {};
}

} // namespace quorbis
