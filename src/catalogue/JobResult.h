#pragma once
// How a long job on a catalogue ended: the tools, a rescan from its dialog, the
// cover listing. The windows and qrb each turn it into their message or exit code.

namespace quorbis {

enum class JobResult {
    Ok,
    Failed,    // could not open, create, copy or replace (msgOperationFail)
    Cancelled, // stopped by RunControl::RequestStop; what was written stays, as each job says
    InUse,     // the catalogue file is attached elsewhere (msgErrDatabaseShare)
    LocalOnly, // the tool works on local files and the catalogue is on a server (msgErrServerTool)
};

} // namespace quorbis
