#include "host/mount_root.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace fs = std::filesystem;
using pc::dos::UniqueFd;

namespace {

constexpr std::string_view kPrefix = "vorlinde-mount-";
constexpr std::size_t kUniqueLength = 6; // what mkdtemp puts in place of XXXXXX

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_alnum(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The process a root's name carries: "vorlinde-mount-PID-XXXXXX"; nothing for other names.
std::optional<pid_t> process_of(std::string_view name) {
    if (name.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    name.remove_prefix(kPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 ||
        name.size() != dash + 1 + kUniqueLength)
        return std::nullopt;
    long long pid = 0;
    for (char c : name.substr(0, dash)) {
        if (!is_digit(c))
            return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    for (char c : name.substr(dash + 1))
        if (!is_alnum(c))
            return std::nullopt;
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    return pid_t(pid);
}

// A process we may not signal is running too.
bool is_running(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// The names in the directory `fd` besides "." and "..", or nothing when it cannot be read.
std::optional<std::vector<std::string>> names_in(int fd) {
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy)
        return std::nullopt;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(copy.get()), ::closedir);
    if (!dir)
        return std::nullopt;
    copy.release();
    ::rewinddir(dir.get());
    std::vector<std::string> out;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..")
            out.emplace_back(name);
    }
    return out;
}

UniqueFd open_directory(int at, const char* name) {
    return UniqueFd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Removes the root `name` in `base` when its run has ended and it holds nothing of anyone's.
// Every step is relative to a descriptor opened without following a link, and rmdir removes
// only an empty directory, so nothing but an empty root and mount point can go.
void remove_if_ended(int base, const std::string& name, const std::string& mount_name) {
    const std::optional<pid_t> pid = process_of(name);
    if (!pid || is_running(*pid))
        return;
    UniqueFd root = open_directory(base, name.c_str());
    struct stat status {};
    if (!root || ::fstat(root.get(), &status) != 0 || status.st_uid != ::geteuid())
        return;
    // A run in another PID namespace shows up as gone; its lock says it is not.
    if (::flock(root.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    const auto names = names_in(root.get());
    if (!names || names->size() > 1 || (names->size() == 1 && names->front() != mount_name))
        return;
    if (!names->empty() && ::unlinkat(root.get(), mount_name.c_str(), AT_REMOVEDIR) != 0)
        return;
    ::unlinkat(base, name.c_str(), AT_REMOVEDIR);
}

} // namespace

std::optional<MountRoot> MountRoot::make(const fs::path& base, const std::string& mount_name,
                                         std::string& error) {
    std::string pattern =
        (base / (std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        error = "cannot make a directory in " + base.string() + " for the picture drive";
        return std::nullopt;
    }
    MountRoot out;
    out.path_ = pattern;
    out.mount_name_ = mount_name;
    // Where locks are not to be had, the process in the name still keeps the root.
    out.lock_ = open_directory(AT_FDCWD, pattern.c_str());
    if (out.lock_)
        (void)::flock(out.lock_.get(), LOCK_EX | LOCK_NB);
    const fs::path mount_point = out.path_ / mount_name;
    if (::mkdir(mount_point.c_str(), 0700) != 0) {
        error = "cannot make " + mount_point.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return out;
}

MountRoot::MountRoot(MountRoot&& other) noexcept
    : path_(std::move(other.path_)), mount_name_(std::move(other.mount_name_)),
      lock_(std::move(other.lock_)) {
    other.path_.clear();
}

MountRoot::~MountRoot() {
    if (path_.empty())
        return;
    ::rmdir((path_ / mount_name_).c_str());
    ::rmdir(path_.c_str());
}

fs::path mount_root_base() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return runtime;
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : temp;
}

void remove_ended_roots(const fs::path& base, const std::string& mount_name) {
    UniqueFd dir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return;
    const auto names = names_in(dir.get());
    if (!names)
        return;
    for (const std::string& name : *names)
        remove_if_ended(dir.get(), name, mount_name);
}

} // namespace host
