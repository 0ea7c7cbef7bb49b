#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace pc {
class Pc;
}

namespace host {

// Where the screenshot key writes: $XDG_PICTURES_DIR when it names a directory, else the
// current directory.
std::filesystem::path screenshot_directory();

// Claims a new file `PREFIX-YYYYMMDD-HHMMSS.png` in `dir` (with -2, -3... when taken), so
// no screenshot replaces another. Empty when none can be made.
std::filesystem::path claim_screenshot_name(const std::filesystem::path& dir,
                                            const std::string& prefix, std::time_t when);

// The screenshot key: the screen as a script's `shot` writes it, into a claimed file.
// Returns the line to show: the file written, or why not.
std::string save_screenshot(pc::Pc& pc, const std::string& prefix);

} // namespace host
