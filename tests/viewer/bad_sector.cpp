#include "bad_sector.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The one bad sector there is; the test program is single-threaded.
struct Sector {
    bool active = false;
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t offset = 0;
    int faults = 0;
};
Sector bad;

// The one directory that cannot be written, "" for none.
std::string unwritable;
int write_faults = 0;

// Where the file open on `fd` lies, as the kernel names it ("DIR/#123 (deleted)" for a file
// with no name yet).
std::string path_of(int fd) {
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, size_t(n)) : std::string();
}

} // namespace

// Stands in for the C library's pwrite in this program.
extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (!unwritable.empty() && path_of(fd).rfind(unwritable, 0) == 0) {
        ++write_faults;
        errno = EIO;
        return -1;
    }
    return ::syscall(SYS_pwrite64, fd, buffer, count, offset);
}

// Stands in for the C library's pread in this program.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    struct stat st {};
    // At the end of the file there is no sector to read.
    if (bad.active && offset >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == bad.device &&
        st.st_ino == bad.inode && offset < st.st_size) {
        const uint64_t at = static_cast<uint64_t>(offset);
        if (at >= bad.offset + test::BadSector::kBytes)
            return ::syscall(SYS_pread64, fd, buffer, count, offset);
        if (at >= bad.offset) {
            ++bad.faults;
            errno = EIO;
            return -1;
        }
        count = static_cast<size_t>(std::min<uint64_t>(count, bad.offset - at));
    }
    return ::syscall(SYS_pread64, fd, buffer, count, offset);
}

namespace test {

BadSector::BadSector(const std::filesystem::path& file, uint64_t offset) {
    struct stat st {};
    if (bad.active || ::stat(file.c_str(), &st) != 0)
        throw std::runtime_error("cannot put a bad sector into " + file.string());
    bad = {true, st.st_dev, st.st_ino, offset, 0};
}

BadSector::~BadSector() {
    bad.active = false;
}

int BadSector::faults() const {
    return bad.faults;
}

BadWrites::BadWrites(const std::filesystem::path& directory) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(directory, error);
    if (!unwritable.empty() || error)
        throw std::runtime_error("cannot make " + directory.string() + " unwritable");
    unwritable = real.string() + "/";
    write_faults = 0;
}

BadWrites::~BadWrites() {
    unwritable.clear();
}

int BadWrites::faults() const {
    return write_faults;
}

} // namespace test
