#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pc::dos {

// How host directories are opened: with openat2 kept beneath the drive's root (where the
// host kernel lacks it, as Walk), or one name at a time with openat and O_NOFOLLOW.
enum class HostAccess { Beneath, Walk };

// One drive letter and the host directories behind it. A drive with several directories
// is a floppy drive with several disks, the first one in at start.
struct DriveMapping {
    char letter = 'C';
    std::vector<std::filesystem::path> disks;
    // Writes are refused with "write protected", as on a disk with its notch covered.
    bool read_only = false;
    // A host directory shown as the directory `name` in the root of the drive, in place of
    // the empty directory of that name the root holds (a mount point).
    struct Mount {
        std::string name; // a DOS name, upper case
        std::filesystem::path dir;
    };
    std::optional<Mount> mount = std::nullopt;
};

struct DosConfig {
    std::vector<DriveMapping> drives;
    // Current drive and directory at start, a DOS path such as "C:\" or "A:\SETUP".
    std::string start_directory = "C:\\";
    // The DOS environment's PATH, such as "C:\;C:\VORLINDE".
    std::string path;
    HostAccess host_access = HostAccess::Beneath;
};

} // namespace pc::dos
