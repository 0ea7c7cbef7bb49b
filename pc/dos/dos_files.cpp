// Files and directories: open, status, create, remove, rename. Every host call is made on
// descriptors of the directories involved, never on a path (beneath.h).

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

// True when something sits at the name, whether DOS sees it or not.
bool host_name_taken(const HostDir& dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool is_read_only(const HostPlace& target, const std::string& host_name) {
    auto status = host_status(target, host_name);
    return status && (status->attributes & attr::read_only);
}

} // namespace

// A new file in `dir` that takes `name` when it is closed (OpenMode::Replace): unnamed
// where the host can, so that nothing of it is left if the program is killed.
Result<File> Dos::open_replacement(const DriveRoot& root, const HostDir& dir,
                                   std::string name) const {
    auto commit = std::make_unique<File::Commit>();
    commit->dir = dir.fd.duplicate();
    commit->name = std::move(name);
    int fd = open_at_place(root, HostPlace{dir.copy(), "."}, O_TMPFILE | O_WRONLY);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            commit->temp = temporary_name();
            fd = open_at_place(root, HostPlace{dir.copy(), commit->temp},
                               O_WRONLY | O_CREAT | O_EXCL);
            if (fd >= 0 || errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return host_error(errno);
    return File(fd, std::move(commit), open_count_);
}

Result<File> Dos::open_now(std::string_view path, OpenMode mode) {
    if (*open_count_ >= kMaxOpenFiles)
        return DosError::TooManyOpenFiles;
    auto located = locate(path);
    if (!located)
        return located.error();
    const bool reads =
        mode == OpenMode::Read || mode == OpenMode::ReadWrite || mode == OpenMode::ReadWriteCreate;
    const bool writes = mode != OpenMode::Read;
    if (writes && located->what != Located::What::Nul && located->parsed.drive->read_only)
        return DosError::WriteProtected;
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
        if (mode == OpenMode::Replace)
            return open_replacement(located->root(), located->target.dir, located->target.name);
        const bool truncate = mode == OpenMode::Write || mode == OpenMode::ReadWriteCreate;
        // Non-blocking, so that nothing but a regular file can hold the open up.
        fd = open_at_place(located->root(), located->target,
                           access | (truncate ? O_TRUNC : 0) | O_NONBLOCK);
        break;
    }
    case Located::What::Missing: {
        if (mode == OpenMode::Read || mode == OpenMode::ReadWrite)
            return DosError::FileNotFound;
        // A host entry that DOS does not see (a link leading out, a pipe) is never touched.
        if (host_name_taken(located->dir, located->new_name))
            return DosError::AccessDenied;
        if (mode == OpenMode::Replace)
            return open_replacement(located->root(), located->dir, located->new_name);
        fd = open_at_place(located->root(), HostPlace{located->dir.copy(), located->new_name},
                           access | O_CREAT | O_EXCL);
        cache_.changed(located->dir, located->new_name);
        break;
    }
    }
    if (fd < 0)
        return host_error(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DosError::AccessDenied;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return File(fd, mode, open_count_);
}

Result<FileStatus> Dos::stat_now(std::string_view path) const {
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

Result<void> Dos::mkdir_now(std::string_view path) {
    auto located = locate(path, Trailing::Name);
    if (!located)
        return located.error();
    if (located->parsed.drive->read_only)
        return DosError::WriteProtected;
    if (located->what != Located::What::Missing || host_name_taken(located->dir, located->new_name))
        return DosError::AccessDenied;
    const int made = ::mkdirat(located->dir.fd.get(), located->new_name.c_str(), 0777);
    const int error = errno;
    cache_.changed(located->dir, located->new_name);
    if (made != 0)
        return error == ENOENT ? DosError::PathNotFound : host_error(error);
    return {};
}

Result<void> Dos::rmdir_now(std::string_view path) {
    auto located = locate(path);
    if (!located)
        return located.error();
    if (located->parsed.drive->read_only)
        return DosError::WriteProtected;
    std::vector<std::string> names = located->parsed.dirs;
    switch (located->what) {
    case Located::What::Missing: return DosError::PathNotFound;
    case Located::What::Nul: return DosError::AccessDenied;
    case Located::What::Directory: {
        // "PICS\" names the directory itself: find it as an entry of its parent.
        if (names.empty())
            return DosError::AccessDenied; // the root
        std::string path{located->parsed.drive->letter, ':'};
        for (const std::string& name : names)
            path += "\\" + name;
        located = locate(path);
        if (!located || located->what != Located::What::Entry)
            return DosError::PathNotFound;
        break;
    }
    case Located::What::Entry:
        if (!located->entry.is_directory)
            return DosError::PathNotFound;
        names.push_back(located->dos_name);
        break;
    }
    if (located->parsed.drive->cwd == names)
        return DosError::RemoveCurrentDirectory;
    // The listed name goes: for an in-drive link that is the link, which rmdir refuses.
    const int removed =
        ::unlinkat(located->dir.fd.get(), located->entry.host_name.c_str(), AT_REMOVEDIR);
    const int error = errno;
    cache_.changed(located->dir, located->entry.host_name);
    if (removed != 0)
        return host_error(error == ENOENT ? EACCES : error);
    return {};
}

Result<void> Dos::remove_now(std::string_view path) {
    auto located = locate(path);
    if (!located)
        return located.error();
    if (located->parsed.drive->read_only)
        return DosError::WriteProtected;
    switch (located->what) {
    case Located::What::Missing: return DosError::FileNotFound;
    case Located::What::Nul:
    case Located::What::Directory: return DosError::AccessDenied;
    case Located::What::Entry: break;
    }
    if (located->entry.is_directory || is_read_only(located->target, located->entry.host_name))
        return DosError::AccessDenied;
    // Removing a link removes the link, not what it leads to.
    const int removed = ::unlinkat(located->dir.fd.get(), located->entry.host_name.c_str(), 0);
    const int error = errno;
    cache_.changed(located->dir, located->entry.host_name);
    if (removed != 0)
        return host_error(error == ENOENT ? EACCES : error);
    return {};
}

Result<void> Dos::rename_now(std::string_view from, std::string_view to) {
    auto source = locate(from);
    if (!source)
        return source.error();
    auto dest = locate(to);
    if (!dest)
        return dest.error();
    if (source->parsed.drive != dest->parsed.drive)
        return DosError::NotSameDevice;
    if (source->parsed.drive->read_only)
        return DosError::WriteProtected;
    // The mount point and what lies below it are two file systems.
    if (source->parsed.drive->mounted(source->parsed.dirs) !=
        dest->parsed.drive->mounted(dest->parsed.dirs))
        return DosError::NotSameDevice;
    if (source->what == Located::What::Missing)
        return DosError::FileNotFound;
    if (source->what != Located::What::Entry || dest->what != Located::What::Missing ||
        host_name_taken(dest->dir, dest->new_name))
        return DosError::AccessDenied;
    std::vector<std::string> old_names = source->parsed.dirs;
    old_names.push_back(source->dos_name);
    const int from_dir = source->dir.fd.get(), to_dir = dest->dir.fd.get();
    const char* from_name = source->entry.host_name.c_str();
    const char* to_name = dest->new_name.c_str();
    int renamed = ::renameat2(from_dir, from_name, to_dir, to_name, RENAME_NOREPLACE);
    // Some file systems cannot refuse to replace; the name was found free just above.
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS) &&
        !host_name_taken(dest->dir, dest->new_name))
        renamed = ::renameat(from_dir, from_name, to_dir, to_name);
    const int error = errno;
    cache_.changed(source->dir, source->entry.host_name);
    cache_.changed(dest->dir, dest->new_name);
    if (renamed != 0)
        return host_error(error == ENOENT ? EACCES : error);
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
