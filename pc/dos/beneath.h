#pragma once

// Host access that cannot leave a drive: every directory is reached through descriptors,
// starting at a descriptor of the drive's root held open for the run, and no path string
// is looked up twice. The kernel never follows a symbolic link for us (openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS, or openat with O_NOFOLLOW
// one name at a time where openat2 is missing); a link is read and followed here, by its
// text, and only while it stays inside the root. So a directory swapped for a link by
// another host process while DOS works is refused, never entered.

#include "pc/dos/config.h"
#include "pc/dos/error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace pc::dos {

// A file descriptor, closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    // A second descriptor of the same open file (invalid if this one is).
    UniqueFd duplicate() const;

private:
    int fd_ = -1;
};

// Which device and file a host object is: two names with the same identity are one file.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The root of one disk of a drive.
struct DriveRoot {
    std::filesystem::path path; // canonical at start, for reports and absolute link texts
    UniqueFd fd;                // O_PATH descriptor; invalid when the directory was missing
    HostAccess access = HostAccess::Beneath;

    // Opens `dir`; a missing directory gives a root that reaches nothing.
    static DriveRoot open(const std::filesystem::path& dir, HostAccess access);
};

// A host directory inside a drive: a descriptor of it and its host names from the root
// (links resolved, so the names say where it really is).
struct HostDir {
    UniqueFd fd;
    std::vector<std::string> names;

    HostDir copy() const { return HostDir{fd.duplicate(), names}; }
};

// A name in a host directory that is not a symbolic link ("." for the directory itself).
struct HostPlace {
    HostDir dir;
    std::string name;
};

// The drive's root as a directory. PathNotFound when it could not be opened.
Result<HostDir> root_dir(const DriveRoot& root);

// The directory `name` of `dir`, through links that stay inside the root; PathNotFound for
// anything else.
Result<HostDir> open_subdir(const DriveRoot& root, const HostDir& dir, std::string_view name);

// Where the entry `name` of `dir` really is: itself, or what the symbolic link leads to
// (links of links included, 40 at most) while that lies inside the root. FileNotFound when
// the name does not exist, PathNotFound when a link leads out or nowhere.
Result<HostPlace> resolve_entry(const DriveRoot& root, const HostDir& dir, std::string_view name);

// Opens the place's name with `flags` (O_NOFOLLOW added; O_CREAT makes it with mode 0666
// less the umask). The descriptor, or -1 with errno set.
int open_at_place(const DriveRoot& root, const HostPlace& place, int flags);

// lstat of a place, whose name is never a link.
bool stat_place(const HostPlace& place, struct stat& st);

// A name for a file being written before it takes its own: a DOS name ("~VR1A2B3.TMP"), so
// that listings that see it come and go are brought up to date one name at a time.
std::string temporary_name();

// The DOS error for a host errno: device errors keep their own (EROFS write protected,
// ENOSPC and EDQUOT disk full, EIO `io_error`), missing names FileNotFound, a full
// descriptor table TooManyOpenFiles, everything else `fallback`.
DosError host_error(int error, DosError fallback = DosError::AccessDenied,
                    DosError io_error = DosError::GeneralFailure);

} // namespace pc::dos
