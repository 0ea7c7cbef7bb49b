#pragma once

#include "host/options.h"
#include "host/pacer.h"
#include "pc/console.h"
#include "pc/result.h"

#include <memory>
#include <string>

namespace host {

// Opens the console that shows the PC: in a window, in the terminal, or nowhere (null).
// `display` is never Auto here. A message for the user when it cannot be opened.
pc::Result<std::unique_ptr<pc::Console>, std::string>
open_display(DisplayKind display, const LaunchOptions& options, HostActions actions);

// What --display=auto means on this host.
DisplayKind resolve_auto_display(bool have_script);

} // namespace host
