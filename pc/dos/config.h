#pragma once

#include <filesystem>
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
