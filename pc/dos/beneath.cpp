/*
 * Opens host directories and entries by descriptor, starting from a drive's root, and follows
 * symbolic links by reading their text. open_subdir and resolve_entry each start a hop count and
 * hand over to subdir and resolve, which reach each other again through open_names when a link's
 * text names further directories. The list of host names carried with a descriptor has to say
 * where the directory really lies, because a relative link text is worked out against that list.
 */
#include "pc/dos/beneath.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <random>
#include <sys/syscall.h>
#include <unistd.h>

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

// Links followed in one lookup, as the host kernel allows.
constexpr int kMaxLinkHops = 40;

// Cleared once the kernel says it has no openat2; the fact holds for the whole process.
std::atomic<bool> g_have_openat2{true};

// Opens one name (never "..") of `dir_fd` without following a link there.
int open_name(HostAccess access, int dir_fd, const std::string& name, int flags) {
    flags |= O_CLOEXEC | O_NOFOLLOW;
    if (access == HostAccess::Beneath && g_have_openat2.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = uint64_t(flags);
        // openat2 refuses a mode when the flags create nothing. O_TMPFILE includes the O_DIRECTORY
        // bit, so it is compared whole; a plain bit test would take any directory open for it.
        how.mode = ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? 0666 : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        // After eight lost races the last errno stands and the call fails; it does not drop to
        // openat below.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const long fd = ::syscall(SYS_openat2, dir_fd, name.c_str(), &how, sizeof how);
            if (fd >= 0)
                return int(fd);
            // EAGAIN: a rename elsewhere on the host raced with the lookup; try again.
            if (errno != EAGAIN && errno != EINTR)
                break;
        }
        if (errno != ENOSYS)
            return -1;
        // Relaxed order is enough because the flag guards no other data: a thread that still reads
        // true just meets ENOSYS once itself.
        g_have_openat2.store(false, std::memory_order_relaxed);
    }
    for (;;) {
        const int fd = ::openat(dir_fd, name.c_str(), flags, 0666);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : "/") + name;
    return out;
}

// The host names from the root that a link's text names, read as text against the names
// of the link's directory; nullopt when it leads above the root or out of it.
std::optional<std::vector<std::string>> link_names(const DriveRoot& root,
                                                   const std::vector<std::string>& dir_names,
                                                   const std::string& text) {
    fs::path target(text);
    std::vector<std::string> names;
    if (target.is_absolute()) {
        auto r = root.path.begin();
        auto t = target.begin();
        for (; r != root.path.end(); ++r, ++t) {
            if (r->empty() && std::next(r) == root.path.end())
                break; // a trailing separator of the root
            // An absolute text has to begin with the root's own components. With the root
            // /srv/disk, the text /srv/other/X fails at the third one.
            if (t == target.end() || *r != *t)
                return std::nullopt;
        }
        target = fs::path();
        for (; t != fs::path(text).end(); ++t)
            target /= *t;
    } else {
        names = dir_names;
    }
    for (const fs::path& part : target) {
        const std::string piece = part.string();
        if (piece.empty() || piece == "." || piece == "/")
            continue;
        // Climbing above the root is an error here, not a stay at the top as in a DOS path. From
        // the directory names {A, B} the text ../C gives {A, C}, while ../../../C gives nothing.
        if (piece == "..") {
            if (names.empty())
                return std::nullopt;
            names.pop_back();
            continue;
        }
        names.push_back(piece);
    }
    return names;
}

Result<HostPlace> resolve(const DriveRoot& root, const HostDir& dir, std::string_view name,
                          int& hops);

Result<HostDir> subdir(const DriveRoot& root, const HostDir& dir, const std::string& name,
                       int& hops) {
    // The name must be a single component, since it is appended to the directory's names as one
    // level; a ".." in a later link text removes exactly one.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return DosError::PathNotFound;
    int fd = open_name(root.access, dir.fd.get(), name, O_PATH | O_DIRECTORY);
    if (fd >= 0) {
        HostDir out{UniqueFd(fd), dir.names};
        out.names.push_back(name);
        return out;
    }
    // These errors can mean that the name is a link. A plain file gives ENOTDIR too; resolve then
    // hands back the same name and the second open fails.
    if (errno != ELOOP && errno != ENOTDIR && errno != EXDEV)
        return DosError::PathNotFound;
    auto place = resolve(root, dir, name, hops);
    if (!place)
        return DosError::PathNotFound;
    // The link led to the root itself, whose descriptor the place already holds.
    if (place->name == ".")
        return std::move(place->dir);
    fd = open_name(root.access, place->dir.fd.get(), place->name, O_PATH | O_DIRECTORY);
    if (fd < 0)
        return DosError::PathNotFound;
    // The names come from where the link led, not from where it was met. A link L in {A} with the
    // text ../B gives {B}, not {A, L}, so links further down count their ".." from the right
    // place.
    HostDir out{UniqueFd(fd), std::move(place->dir.names)};
    out.names.push_back(place->name);
    return out;
}

// The directory at host names from the root: in one call where no link is met, else one
// name at a time, links followed by their text.
Result<HostDir> open_names(const DriveRoot& root, const std::vector<std::string>& names,
                           int& hops) {
    auto dir = root_dir(root);
    if (!dir || names.empty())
        return dir;
    const int fd = open_name(root.access, root.fd.get(), joined(names), O_PATH | O_DIRECTORY);
    if (fd >= 0)
        return HostDir{UniqueFd(fd), names};
    for (const std::string& name : names) {
        auto next = subdir(root, *dir, name, hops);
        if (!next)
            return next;
        dir = std::move(next);
    }
    return dir;
}

Result<HostPlace> resolve(const DriveRoot& root, const HostDir& dir, std::string_view name,
                          int& hops) {
    // Works on a copy, because the place moves to another directory with each link while the
    // caller keeps its own.
    HostPlace place{dir.copy(), std::string(name)};
    for (;;) {
        struct stat st {};
        if (::fstatat(place.dir.fd.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? DosError::FileNotFound : DosError::PathNotFound;
        if (!S_ISLNK(st.st_mode))
            return place;
        // The count is shared with the nested lookups of parent directories, so two links that
        // name each other end here at the forty-first hop.
        if (++hops > kMaxLinkHops)
            return DosError::PathNotFound;
        // The size may be reported as 0, or the link may be replaced by a longer one after the
        // stat, so the buffer has room to spare.
        std::string text(std::size_t(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
        const ssize_t got =
            ::readlinkat(place.dir.fd.get(), place.name.c_str(), text.data(), text.size());
        // A text that fills the whole buffer may have been cut short, and a cut text could name a
        // different file.
        if (got <= 0 || std::size_t(got) >= text.size())
            return DosError::PathNotFound;
        text.resize(std::size_t(got));
        auto names = link_names(root, place.dir.names, text);
        if (!names)
            return DosError::PathNotFound;
        // The root has no name in a parent directory, so it is given as "."; the next round finds
        // a directory there and returns it.
        if (names->empty()) {
            auto top = root_dir(root);
            if (!top)
                return top.error();
            place = HostPlace{std::move(*top), "."};
            continue;
        }
        std::string last = std::move(names->back());
        names->pop_back();
        auto parent = open_names(root, *names, hops);
        if (!parent)
            return DosError::PathNotFound;
        // The target may be a link as well, so the loop examines it in the same way.
        place = HostPlace{std::move(*parent), std::move(last)};
    }
}

} // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test, moving an object onto itself would leave it holding a descriptor it had
    // just closed.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0)
        ::close(fd_);
}

UniqueFd UniqueFd::duplicate() const {
    // Close-on-exec belongs to the descriptor and not to the open file, so the copy has to ask for
    // it again.
    return UniqueFd(fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1);
}

DriveRoot DriveRoot::open(const fs::path& dir, HostAccess access) {
    DriveRoot root;
    root.access = access;
    std::error_code ec;
    root.path = fs::canonical(dir, ec);
    // A missing directory still gets a path for reports; the open below then fails and leaves the
    // descriptor invalid, which root_dir answers with PathNotFound.
    if (ec)
        root.path = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    // The configured directory is trusted as given, links in it included.
    root.fd = UniqueFd(::open(root.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return root;
}

Result<HostDir> root_dir(const DriveRoot& root) {
    if (!root.fd)
        return DosError::PathNotFound;
    HostDir out{root.fd.duplicate(), {}};
    // The root's own descriptor is valid at this point, so a failed copy is taken as a full
    // descriptor table.
    if (!out.fd)
        return DosError::TooManyOpenFiles;
    return out;
}

Result<HostDir> open_subdir(const DriveRoot& root, const HostDir& dir, std::string_view name) {
    int hops = 0;
    return subdir(root, dir, std::string(name), hops);
}

Result<HostPlace> resolve_entry(const DriveRoot& root, const HostDir& dir, std::string_view name) {
    int hops = 0;
    return resolve(root, dir, name, hops);
}

bool stat_place(const HostPlace& place, struct stat& st) {
    return ::fstatat(place.dir.fd.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int open_at_place(const DriveRoot& root, const HostPlace& place, int flags) {
    return open_name(root.access, place.dir.fd.get(), place.name, flags);
}

std::string temporary_name() {
    thread_local std::mt19937 random{std::random_device{}()};
    char name[16];
    // Twenty random bits make five hex digits, so the name has eight characters and a three-letter
    // extension. It is not checked against a directory, so a caller must expect that it may exist.
    std::snprintf(name, sizeof name, "~VR%05X.TMP", unsigned(random() & 0xFFFFF));
    return name;
}

// EIO takes the caller's error because the same host fault counts as a read, write or general
// failure depending on what was being done.
DosError host_error(int error, DosError fallback, DosError io_error) {
    switch (error) {
    case ENOENT: return DosError::FileNotFound;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    case EROFS: return DosError::WriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosError::DiskFull;
    case EIO: return io_error;
    default: return fallback;
    }
}

} // namespace pc::dos
