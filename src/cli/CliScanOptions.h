#pragma once
// The scan options of qrb (the scan wizard's fields, with the wizard's defaults),
// shared by the commands that scan: info and scan.

#include "cli/CliCommand.h"
#include "scanning/ScanningParams.h"

#include <vector>

namespace quorbis {

// The wizard's fields that are not part of TScanningParams.
struct CliScanChoices {
    QString Caption;
    QString Comment;
    std::int32_t ParentID = 0;
    bool ForceRemovable = false; // --removable: read-through check whatever the drive
};

// Every scan option, for CliArgs.
const std::vector<CliOption> &ScanOptionList();
// The option lines of a command's help.
QString ScanOptionHelp();

// Fills the switches, masks, filters and cache settings of params from args; throws
// CliUsageError on a bad value. Fields without an option keep the wizard's default.
void ApplyScanOptions(const CliArgs &args, TScanningParams &params, CliScanChoices &choices);

} // namespace quorbis
