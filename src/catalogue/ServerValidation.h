#pragma once
// The engine's online validation of a catalogue on a server, through the server's
// services manager: it reads every page while clients stay attached and changes
// nothing. Mending needs the file itself, on the server's machine.

#include "catalogue/CatalogueAddress.h"
#include "catalogue/CatalogueValidation.h"
#include "catalogue/ServerLogins.h"

namespace quorbis {

// Sound when the server found no error; Damaged (report: the engine's lines that
// name errors) when it did; Refused (report: why) when the server
// would not validate it (no such catalogue, a user without the right).
ValidationResult ValidateOnServer(const CatalogueAddress &address, const ServerLogin &login);

} // namespace quorbis
