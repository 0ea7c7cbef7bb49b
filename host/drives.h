#pragma once

#include "host/options.h"
#include "pc/dos/config.h"

#include <string>

namespace host {

// The PC's own hard disk: $XDG_DATA_HOME/vorlinde/drive_c, made on first use.
std::filesystem::path default_drive_c();

// Turns the launcher's drive options into the DOS set-up, filling in the defaults.
// Returns an error message for a directory that cannot be used.
std::string build_dos_config(const LaunchOptions& options, bool start_on_host_directory,
                             pc::dos::DosConfig& config);

} // namespace host
