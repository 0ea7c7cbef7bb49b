/*
 * Builds the DOS drive set-up from the launcher's options. The drives the user mapped are copied,
 * C: and, for a program that starts on the host directory, A: are added when absent, and each
 * directory is then checked and made absolute. The start directory and PATH are filled in last.
 */
#include "host/drives.h"

#include <cstdlib>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

std::optional<fs::path> default_drive_c() {
    fs::path base;
    // A relative value is passed over like an unset one, so XDG_DATA_HOME=data falls through to
    // HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = fs::path(home) / ".local" / "share";
    else
        return std::nullopt; // no place of the user's own (a shared one could be planted)
    return base / "vorlinde" / "drive_c";
}

pc::Result<pc::dos::DosConfig, std::string> build_dos_config(const LaunchOptions& options,
                                                             bool start_on_host_directory) {
    pc::dos::DosConfig config;
    auto drives = options.drives;
    std::error_code ec;
    if (!drives.count('C')) {
        auto own = default_drive_c();
        if (!own)
            return std::string("drive C: needs a directory of your own, and neither HOME nor "
                               "XDG_DATA_HOME is set: give one with --drive C=DIR or set HOME");
        const fs::path c = *own;
        fs::create_directories(c, ec);
        if (ec)
            return "cannot make the PC's drive C: at " + c.string() + ": " + ec.message();
        drives['C'].push_back(c);
    }
    // A failed current_path gives an empty path, which the directory check below refuses.
    if (start_on_host_directory && !drives.count('A'))
        drives['A'].push_back(fs::current_path(ec));

    for (auto& [letter, dirs] : drives) {
        pc::dos::DriveMapping mapping;
        mapping.letter = letter;
        // The order of the directories is kept as the order of the disks.
        for (const fs::path& dir : dirs) {
            if (!fs::is_directory(dir, ec))
                return "drive " + std::string(1, letter) + ": " + dir.string() +
                       " is not a directory";
            mapping.disks.push_back(fs::absolute(dir, ec));
        }
        // Read-only holds for a whole letter, so one :ro covers all its disks.
        mapping.read_only = options.read_only_drives.count(letter) > 0;
        config.drives.push_back(std::move(mapping));
    }
    if (options.cwd)
        config.start_directory = *options.cwd;
    else
        config.start_directory = start_on_host_directory ? "A:\\" : "C:\\";
    if (options.path)
        config.path = *options.path;
    return config;
}

} // namespace host
