#pragma once

// The parts of Dos shared by its source files.

#include "pc/dos/dos.h"

namespace pc::dos {

struct Dos::Drive {
    char letter = 'C';
    std::vector<DriveRoot> disks; // held open for the run
    std::size_t disk = 0;         // the disk that is in
    std::vector<std::string> cwd; // DOS names from the root
    bool read_only = false;
    std::string mount_name; // the root's directory that shows `mount_root`; empty: none
    DriveRoot mount_root;

    const DriveRoot& root() const { return disks[disk]; }
    bool mounted(const std::vector<std::string>& dirs) const {
        return !mount_name.empty() && !dirs.empty() && dirs.front() == mount_name;
    }
    // The root that the directory named by `dirs` (DOS names from the drive's root) lies in.
    const DriveRoot& root_for(const std::vector<std::string>& dirs) const {
        return mounted(dirs) ? mount_root : root();
    }
};

// A DOS path taken apart: the drive, the directory names below its root (after "." and
// "..", each normalised), and the last name as written (empty when the path names a
// directory itself, as "C:\", "." or "PICS\..").
struct Dos::Parsed {
    const Drive* drive = nullptr;
    std::vector<std::string> dirs;
    std::string name;
};

// A parsed path found on the host.
struct Dos::Located {
    enum class What {
        Directory, // the path names a directory itself (no last name)
        Entry,     // the last name is an existing file or directory
        Missing,   // the last name does not exist (yet)
        Nul,       // the last name is the null device
    };
    What what = What::Missing;
    Parsed parsed;
    HostDir dir;          // the host directory of parsed.dirs
    std::string dos_name; // the last name, normalised (Entry: as listed)
    HostEntry entry;      // Entry: the listing's entry
    std::string new_name; // Missing: the host name a new file or directory gets
    HostPlace target;     // Entry: where it really is (through in-drive links);
                          // Directory: the directory itself ("." in dir)

    const DriveRoot& root() const { return parsed.drive->root_for(parsed.dirs); }
};

// The host path of a directory or place, for reports to the launcher.
std::filesystem::path host_path_of(const DriveRoot& root, const HostDir& dir,
                                   std::string_view name = {});

} // namespace pc::dos
