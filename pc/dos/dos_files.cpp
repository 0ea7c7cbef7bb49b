// Files and directories: open, status, create, remove, rename.

#include "pc/dos/dos.h"

#include "pc/dos/dos_internal.h"
#include "pc/dos/names.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

bool host_name_taken(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

DosError open_error(int error) {
    switch (error) {
    case ENOENT: return DosError::FileNotFound;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    default: return DosError::AccessDenied;
    }
}

bool is_read_only(const fs::path& target, const std::string& host_name) {
    auto status = host_status(target, host_name);
    return status && (status->attributes & attr::read_only);
}

} // namespace

Result<File> Dos::open(std::string_view path, OpenMode mode) {
    if (*open_count_ >= kMaxOpenFiles)
        return DosError::TooManyOpenFiles;
    auto located = locate(path);
    if (!located)
        return located.error();
    const bool reads =
        mode == OpenMode::Read || mode == OpenMode::ReadWrite || mode == OpenMode::ReadWriteCreate;
    const bool writes = mode != OpenMode::Read;
    const int access = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    int fd = -1;
    switch (located->what) {
    case Located::What::Directory: return DosError::AccessDenied;
    case Located::What::Nul: return File::null_device(open_count_);
    case Located::What::Entry: {
        if (located->entry.is_directory)
            return DosError::AccessDenied;
        if (mode == OpenMode::CreateNew)
            return DosError::FileExists;
        // Checked here as well as by the host, so that a read-only file stays so for root.
        if (writes && is_read_only(located->target, located->entry.host_name))
            return DosError::AccessDenied;
        const bool truncate = mode == OpenMode::Write || mode == OpenMode::ReadWriteCreate;
        // Non-blocking, so that nothing but a regular file can hold the open up.
        fd = ::open(located->target.c_str(),
                    access | (truncate ? O_TRUNC : 0) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        break;
    }
    case Located::What::Missing: {
        if (mode == OpenMode::Read || mode == OpenMode::ReadWrite)
            return DosError::FileNotFound;
        // A host entry that DOS does not see (a link leading out, a pipe) is never touched.
        if (host_name_taken(located->host))
            return DosError::AccessDenied;
        fd =
            ::open(located->host.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        cache_.clear();
        break;
    }
    }
    if (fd < 0)
        return open_error(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DosError::AccessDenied;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return File(fd, mode, open_count_);
}

Result<FileStatus> Dos::stat(std::string_view path) const {
    auto located = locate(path);
    if (!located)
        return located.error();
    FileStatus out;
    switch (located->what) {
    case Located::What::Missing: return DosError::FileNotFound;
    case Located::What::Nul: out.kind = FileStatus::Kind::Device; return out;
    case Located::What::Directory:
    case Located::What::Entry: break;
    }
    auto status = host_status(located->target, located->entry.host_name);
    if (!status)
        return DosError::FileNotFound;
    out.kind = status->is_directory ? FileStatus::Kind::Directory : FileStatus::Kind::Regular;
    out.attributes = status->attributes;
    out.size = status->size;
    out.stamp = status->stamp;
    return out;
}

Result<void> Dos::mkdir(std::string_view path) {
    auto located = locate(path, true);
    if (!located)
        return located.error();
    if (located->what != Located::What::Missing || host_name_taken(located->host))
        return DosError::AccessDenied;
    const int made = ::mkdir(located->host.c_str(), 0777);
    cache_.clear();
    if (made != 0)
        return errno == ENOENT ? DosError::PathNotFound : DosError::AccessDenied;
    return {};
}

Result<void> Dos::rmdir(std::string_view path) {
    auto located = locate(path);
    if (!located)
        return located.error();
    std::vector<std::string> names = located->parsed.dirs;
    fs::path host = located->host;
    switch (located->what) {
    case Located::What::Missing: return DosError::PathNotFound;
    case Located::What::Nul: return DosError::AccessDenied;
    case Located::What::Entry:
        if (!located->entry.is_directory)
            return DosError::PathNotFound;
        names.push_back(located->dos_name);
        break;
    case Located::What::Directory: break;
    }
    if (names.empty())
        return DosError::AccessDenied; // the root
    if (located->parsed.drive->cwd == names)
        return DosError::RemoveCurrentDirectory;
    const int removed = ::rmdir(host.c_str());
    cache_.clear();
    if (removed != 0)
        return DosError::AccessDenied;
    return {};
}

Result<void> Dos::remove(std::string_view path) {
    auto located = locate(path);
    if (!located)
        return located.error();
    switch (located->what) {
    case Located::What::Missing: return DosError::FileNotFound;
    case Located::What::Nul:
    case Located::What::Directory: return DosError::AccessDenied;
    case Located::What::Entry: break;
    }
    if (located->entry.is_directory || is_read_only(located->target, located->entry.host_name))
        return DosError::AccessDenied;
    const int removed = ::unlink(located->host.c_str());
    cache_.clear();
    if (removed != 0)
        return DosError::AccessDenied;
    return {};
}

Result<void> Dos::rename(std::string_view from, std::string_view to) {
    auto source = locate(from);
    if (!source)
        return source.error();
    auto dest = locate(to);
    if (!dest)
        return dest.error();
    if (source->parsed.drive != dest->parsed.drive)
        return DosError::NotSameDevice;
    if (source->what == Located::What::Missing)
        return DosError::FileNotFound;
    if (source->what != Located::What::Entry || dest->what != Located::What::Missing ||
        host_name_taken(dest->host))
        return DosError::AccessDenied;
    std::vector<std::string> old_names = source->parsed.dirs;
    old_names.push_back(source->dos_name);
    int renamed =
        ::renameat2(AT_FDCWD, source->host.c_str(), AT_FDCWD, dest->host.c_str(), RENAME_NOREPLACE);
    // Some file systems cannot refuse to replace; the name was found free just above.
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS) && !host_name_taken(dest->host))
        renamed = ::rename(source->host.c_str(), dest->host.c_str());
    cache_.clear();
    if (renamed != 0)
        return DosError::AccessDenied;
    // A current directory at or below a renamed directory follows it.
    Drive* d = drive(source->parsed.drive->letter);
    if (source->entry.is_directory && d->cwd.size() >= old_names.size() &&
        std::equal(old_names.begin(), old_names.end(), d->cwd.begin())) {
        std::vector<std::string> cwd = dest->parsed.dirs;
        cwd.push_back(dest->dos_name);
        cwd.insert(cwd.end(), d->cwd.begin() + long(old_names.size()), d->cwd.end());
        d->cwd = std::move(cwd);
    }
    return {};
}

} // namespace pc::dos
