#pragma once

#include "host/options.h"
#include "pc/dos/config.h"
#include "pc/result.h"

#include <optional>
#include <string>

namespace host {

// The PC's own hard disk: $XDG_DATA_HOME/vorlinde/drive_c (~/.local/share/vorlinde/drive_c),
// made on first use; nullopt when neither is set, rather than a shared place such as /tmp.
std::optional<std::filesystem::path> default_drive_c();

// Turns the launcher's drive options into the DOS set-up, filling in the defaults; a message
// for the user when a directory cannot be used.
pc::Result<pc::dos::DosConfig, std::string> build_dos_config(const LaunchOptions& options,
                                                             bool start_on_host_directory);

} // namespace host
