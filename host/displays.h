#pragma once

#include "host/options.h"
#include "pc/console.h"

#include <functional>
#include <memory>
#include <string>

namespace host {

// Opens the console that shows the PC: in a window, in the terminal, or nowhere (null).
// `display` is never Auto here. Empty with `error` set when it cannot be opened.
std::unique_ptr<pc::Console> open_display(DisplayKind display, const LaunchOptions& options,
                                          std::function<void(pc::Pc&)> on_disk_key,
                                          std::string& error);

// What --display=auto means on this host.
DisplayKind resolve_auto_display(bool have_script);

} // namespace host
