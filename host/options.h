#pragma once

#include "host/terminal/gfx_kind.h"
#include "host/window/window_scale.h"
#include "pc/adapter.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host {

enum class DisplayKind { Auto, Terminal, Window, None };

// The launcher's options: all of them the PC's, none the program's.
struct LaunchOptions {
    DisplayKind display = DisplayKind::Auto;
    // Drive letter to host directories, in the order given (several make a floppy drive).
    std::map<char, std::vector<std::filesystem::path>> drives;
    // Drives given with ":ro": writes are refused as on a write-protected disk.
    std::set<char> read_only_drives;
    std::optional<std::string> cwd;
    std::optional<std::string> path;
    pc::Adapter adapter = pc::Adapter::VgaColour;
    std::optional<uint32_t> xms_kb = 65535;
    bool mouse = true;
    GfxKind gfx = GfxKind::Auto;
    WindowScale scale = WindowScale::Nearest;
    std::optional<std::filesystem::path> cwd_file;
    std::optional<std::filesystem::path> script;
    // Where the showing front-end logs the keys it takes and the frames it shows.
    std::optional<std::filesystem::path> frame_log;
    // A host directory or picture to open (the viewer's `vorlinde DIR`), not a DOS argument.
    std::optional<std::filesystem::path> open;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    LaunchOptions options;
    std::string error; // empty when the command line was good
};

ParseResult parse_options(const std::vector<std::string>& args);
// The launcher's help: `about` (the program's own lines), then the options, the host keys
// and the drives.
std::string usage_text(const std::string& program, const std::string& about);

} // namespace host
