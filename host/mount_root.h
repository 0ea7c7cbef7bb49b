#pragma once

// The private root of a picture drive: a directory made for one run that holds only an empty
// mount point. Its name carries the process that made it, and the run holds a lock on it, so
// a later run can tell the roots of runs that ended without removing theirs (a fatal signal,
// SIGKILL) and remove them.

#include "pc/dos/beneath.h"

#include <filesystem>
#include <optional>
#include <string>

namespace host {

class MountRoot {
public:
    // Makes "vorlinde-mount-PID-XXXXXX" in `base` (mode 0700) and the empty directory
    // `mount_name` inside it.
    static std::optional<MountRoot> make(const std::filesystem::path& base,
                                         const std::string& mount_name, std::string& error);
    MountRoot(MountRoot&& other) noexcept;
    MountRoot& operator=(MountRoot&&) = delete;
    // Removes the mount point and the root, each only while it is empty.
    ~MountRoot();

    const std::filesystem::path& path() const { return path_; }

private:
    MountRoot() = default;

    std::filesystem::path path_;
    std::string mount_name_;
    pc::dos::UniqueFd lock_; // held while the run lasts
};

// Where runs make their roots: the user's runtime directory where there is one, else the
// temporary directory.
std::filesystem::path mount_root_base();

// Removes from `base` each root of a run that has ended: named as `MountRoot::make` names
// them, a directory (never a link) of this user whose process is gone and whose lock is free,
// holding nothing but an empty directory `mount_name` (or nothing). Anything else is left.
void remove_ended_roots(const std::filesystem::path& base, const std::string& mount_name);

} // namespace host
