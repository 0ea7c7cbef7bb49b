/*
 * Turns DOS paths into host files and back. parse splits a path against the drive table and the
 * current directories, host_directory walks the resulting DOS names through cached listings of the
 * host directories, and locate adds what the last name stands for. The operations build on these
 * steps, while dos_path_of runs the lookup the other way, from host names to DOS names. A drive's
 * current directory is kept as DOS names, so it is cleared together with the cache when the disk
 * changes.
 */
#include "pc/dos/dos.h"

#include "io/text.h"
#include "pc/dos/dos_internal.h"
#include "pc/dos/names.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

std::string join_dos(char letter, const std::vector<std::string>& names) {
    std::string out{letter, ':', '\\'};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += '\\';
        out += names[i];
    }
    return out;
}

} // namespace

uint16_t FileStatus::mode() const {
    constexpr uint16_t read = 0x0100, write = 0x0080;
    switch (kind) {
    case Kind::Directory: return 0x4000 | read | write;
    case Kind::Device: return 0x2000 | read | write;
    case Kind::Regular: break;
    }
    // A writable file gives 0x8180 and a read-only one 0x8100; directories and devices always
    // carry both access bits.
    return uint16_t(0x8000 | read | ((attributes & attr::read_only) ? 0 : write));
}

bool DirSearch::next() {
    // Adding to the index, not subtracting from the size, keeps the test right for an empty list,
    // where size() - 1 would wrap. On false the search stays on its last entry.
    if (index_ + 1 >= entries_.size())
        return false;
    ++index_;
    return true;
}

Dos::Dos(const DosConfig& config) : path_(config.path) {
    for (const DriveMapping& mapping : config.drives) {
        const char letter = io::ascii_upper(mapping.letter);
        // A drive without disks is left out, which lets next_disk divide by the number of disks.
        if (letter < 'A' || letter > 'Z' || mapping.disks.empty())
            continue;
        // Mappings with the same letter are merged: their disks are appended in order, one
        // read-only mapping makes the whole drive read-only, and a later mount replaces an earlier
        // one. The pointer is looked up anew for each mapping because push_back can move the
        // drives.
        Drive* existing = drive(letter);
        if (!existing) {
            drives_.push_back(Drive{});
            existing = &drives_.back();
            existing->letter = letter;
        }
        for (const fs::path& dir : mapping.disks)
            existing->disks.push_back(DriveRoot::open(dir, config.host_access));
        existing->read_only = existing->read_only || mapping.read_only;
        if (mapping.mount) {
            existing->mount_name = mapping.mount->name;
            existing->mount_root = DriveRoot::open(mapping.mount->dir, config.host_access);
        }
    }
    // Sorting makes front() the lowest letter and puts drives() and first_floppy() in letter
    // order.
    std::sort(drives_.begin(), drives_.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });

    const std::string& start = config.start_directory;
    char letter = current_;
    if (start.size() >= 2 && start[1] == ':')
        letter = io::ascii_upper(start[0]);
    // A start directory that cannot be entered is not an error: the drive is current all the same
    // and keeps the directory it had. If the drive itself does not exist, the lowest letter takes
    // its place.
    if (drive_exists(letter)) {
        current_ = letter;
        (void)chdir(start);
    } else if (!drives_.empty()) {
        current_ = drives_.front().letter;
    }
}

Dos::~Dos() = default;

Dos::Drive* Dos::drive(char letter) {
    letter = io::ascii_upper(letter);
    for (Drive& d : drives_) {
        if (d.letter == letter)
            return &d;
    }
    return nullptr;
}

const Dos::Drive* Dos::drive(char letter) const {
    return const_cast<Dos*>(this)->drive(letter);
}

bool Dos::drive_exists(char letter) const {
    return drive(letter) != nullptr;
}

std::vector<char> Dos::drives() const {
    std::vector<char> out;
    for (const Drive& d : drives_)
        out.push_back(d.letter);
    return out;
}

Result<void> Dos::set_drive(char letter) {
    if (!drive(letter))
        return DosError::InvalidDrive;
    current_ = io::ascii_upper(letter);
    return {};
}

std::optional<char> Dos::first_floppy() const {
    for (const Drive& d : drives_) {
        // Only a drive with several disks counts here, whereas is_floppy also accepts A and B with
        // a single one.
        if (d.disks.size() > 1)
            return d.letter;
    }
    return std::nullopt;
}

bool Dos::next_disk(char letter) {
    Drive* d = drive(letter);
    // A drive with one disk has a next one only after eject; the same disk then goes back in,
    // since (0 + 1) % 1 is 0. With three disks, disk 2 is followed by disk 0.
    if (!d || (d->disks.size() < 2 && !drive_empty(d->letter)))
        return false;
    device_->empty[std::size_t(d->letter - 'A')] = false;
    d->disk = (d->disk + 1) % d->disks.size();
    d->cwd.clear();
    cache_.clear();
    return true;
}

int Dos::current_disk(char letter) const {
    const Drive* d = drive(letter);
    // An unknown drive gives 0, just like the first disk; disk_count tells the two apart.
    return d ? int(d->disk) : 0;
}

int Dos::disk_count(char letter) const {
    const Drive* d = drive(letter);
    return d ? int(d->disks.size()) : 0;
}

// Works on the path as text and leaves open whether anything exists. With the current directory
// C:\GAMES, the path ..\A\B.TXT gives the directories {A} and the name B.TXT. A path that ends in
// a separator, "." or ".." can leave the name empty, which stands for the directory itself.
Result<Dos::Parsed> Dos::parse(std::string_view path, Trailing trailing_name) const {
    const bool trailing_is_name = trailing_name == Trailing::Name;
    Parsed out;
    char letter = current_;
    if (path.size() >= 2 && path[1] == ':') {
        letter = io::ascii_upper(path[0]);
        path.remove_prefix(2);
    }
    out.drive = drive(letter);
    if (!out.drive)
        return DosError::PathNotFound;
    // The directory is that of the drive named, not of the current drive: A:X starts from where A:
    // was left, and A: alone means that directory.
    if (path.empty() || !is_separator(path.front()))
        out.dirs = out.drive->cwd;
    const bool trailing = !path.empty() && is_separator(path.back());

    // The components, empty ones (doubled or trailing separators) dropped.
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        std::size_t end = 0;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        if (end > 0)
            parts.push_back(path.substr(0, end));
        // The last component has no separator after it, so end + 1 would reach one past the end
        // without the limit.
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (part == ".")
            continue;
        if (part == "..") {
            // Going up from the root stays in the root, as with C:\..\X, which means C:\X.
            if (!out.dirs.empty())
                out.dirs.pop_back();
            continue;
        }
        if (i + 1 == parts.size() && (!trailing || trailing_is_name)) {
            // The last name is checked by the operation: it may be a pattern or a new name.
            out.name = std::string(part);
            break;
        }
        auto name = normalise_name(part);
        if (!name)
            return DosError::PathNotFound;
        out.dirs.push_back(std::move(*name));
    }
    return out;
}

fs::path host_path_of(const DriveRoot& root, const HostDir& dir, std::string_view name) {
    // Joins names as text and opens nothing. The names in dir have their links resolved, so the
    // result shows where the entry really lies.
    fs::path out = root.path;
    for (const std::string& part : dir.names)
        out /= part;
    if (!name.empty() && name != ".")
        out /= name;
    return out;
}

Result<HostDir> Dos::host_directory(const Drive& d, const std::vector<std::string>& names) const {
    if (device_->drive_empty(d.letter))
        return DosError::DriveNotReady;
    // Each directory is opened from the one before, by descriptor: what a name led to when
    // it was listed may be gone, but it can never be a link out.
    // Below a mount point the mounted directory's own root takes over.
    const DriveRoot& root = d.root_for(names);
    // The failure is reported as PathNotFound whatever its cause, a full descriptor table
    // included.
    auto dir = root_dir(root);
    if (!dir)
        return DosError::PathNotFound;
    // The name of a mount point stands for the mounted root itself, so the walk starts after it.
    // With a mount named GAME, the names {GAME, SAVE} need only SAVE looked up.
    for (std::size_t i = d.mounted(names) ? 1 : 0; i < names.size(); ++i) {
        const std::vector<HostEntry>* entries = cache_.list(root, *dir);
        if (!entries)
            return DosError::PathNotFound;
        // The listing ties the DOS name to the host name, which may differ from it; the open below
        // has to use the host's.
        const HostEntry* entry = find_entry(*entries, names[i]);
        if (!entry || !entry->is_directory)
            return DosError::PathNotFound;
        auto next = open_subdir(root, *dir, entry->host_name);
        if (!next)
            return DosError::PathNotFound;
        dir = std::move(next);
    }
    return dir;
}

// Sorts a path into one of four outcomes: a directory without a last name, the NUL device, an
// existing entry or a missing one. A missing name is a success here, because only the caller knows
// whether it wants to create it; errors mean that the way there failed.
Result<Dos::Located> Dos::locate(std::string_view path, Trailing trailing) const {
    auto parsed = parse(path, trailing);
    if (!parsed)
        return parsed.error();
    Located out;
    out.parsed = std::move(*parsed);
    auto dir = host_directory(*out.parsed.drive, out.parsed.dirs);
    if (!dir)
        return dir.error();
    out.dir = std::move(*dir);
    if (out.parsed.name.empty()) {
        out.what = Located::What::Directory;
        out.target = HostPlace{out.dir.copy(), "."};
        return out;
    }
    auto name = normalise_name(out.parsed.name);
    if (!name)
        return DosError::PathNotFound;
    out.dos_name = std::move(*name);
    // This test comes after the directory was opened, so NUL is found only in a directory that
    // exists, on a drive with a disk in it.
    if (is_nul_device(out.dos_name)) {
        out.what = Located::What::Nul;
        return out;
    }
    const std::vector<HostEntry>* entries = cache_.list(out.root(), out.dir);
    if (!entries)
        return DosError::PathNotFound;
    const HostEntry* entry = find_entry(*entries, out.dos_name);
    if (!entry) {
        out.what = Located::What::Missing;
        out.new_name = truncated_name(out.parsed.name);
        return out;
    }
    out.what = Located::What::Entry;
    // Copied because the pointer leads into the cache's listing, which this result may outlive.
    out.entry = *entry;
    auto target = resolve_entry(out.root(), out.dir, entry->host_name);
    // FileNotFound is kept for an entry that has gone since it was listed or a link whose target
    // is missing; other failures become PathNotFound.
    if (!target)
        return target.error() == DosError::FileNotFound ? DosError::FileNotFound
                                                        : DosError::PathNotFound;
    out.target = std::move(*target);
    return out;
}

Result<std::string> Dos::getcwd(char letter) const {
    const Drive* d = drive(letter == 0 ? current_ : letter);
    if (!d)
        return DosError::InvalidDrive;
    return join_dos(d->letter, d->cwd);
}

Result<void> Dos::chdir_now(std::string_view path) {
    auto parsed = parse(path);
    if (!parsed)
        return parsed.error();
    std::vector<std::string> names = parsed->dirs;
    if (!parsed->name.empty()) {
        auto name = normalise_name(parsed->name);
        if (!name)
            return DosError::PathNotFound;
        names.push_back(std::move(*name));
    }
    // The directory is opened only to prove that it can be reached, and the new names are stored
    // after that, so a failure leaves the old current directory. The current drive does not
    // change: A:\X moves only the directory of A:.
    auto dir = host_directory(*parsed->drive, names);
    if (!dir)
        return dir.error();
    drive(parsed->drive->letter)->cwd = std::move(names);
    return {};
}

Result<std::string> Dos::full_path_now(std::string_view path) const {
    auto parsed = parse(path);
    if (!parsed)
        return parsed.error();
    // A drive with no disk in it still knows its current directory: the name is given
    // as it would be, unchecked.
    auto dir = host_directory(*parsed->drive, parsed->dirs);
    // Only the directory part has to exist. The last name may be new or a pattern, so it is
    // checked for form alone.
    if (!dir && dir.error() != DosError::DriveNotReady)
        return dir.error();
    std::vector<std::string> names = parsed->dirs;
    if (!parsed->name.empty()) {
        if (!parse_pattern(parsed->name))
            return DosError::PathNotFound;
        names.push_back(io::ascii_upper(truncated_name(parsed->name)));
    }
    return join_dos(parsed->drive->letter, names);
}

std::optional<fs::path> Dos::host_path(std::string_view path) const {
    auto located = locate(path);
    if (!located)
        return std::nullopt;
    switch (located->what) {
    case Located::What::Directory:
    case Located::What::Entry:
        return host_path_of(located->root(), located->target.dir, located->target.name);
    case Located::What::Missing: {
        // Where a new name would go, unless something DOS does not show already sits
        // there: a link leading out, or a pipe, must not be handed on.
        struct stat st {};
        // Only ENOENT shows that the name is free; an entry that exists or cannot be examined
        // gives no path. The temporary place lives until the whole condition is evaluated, so
        // closing its descriptor cannot change errno before it is read.
        if (stat_place(HostPlace{located->dir.copy(), located->new_name}, st) || errno != ENOENT)
            return std::nullopt;
        return host_path_of(located->root(), located->dir, located->new_name);
    }
    case Located::What::Nul: break;
    }
    return std::nullopt;
}

std::optional<fs::path> Dos::host_path_of_current_directory() const {
    const Drive* d = drive(current_);
    if (!d)
        return std::nullopt;
    auto dir = host_directory(*d, d->cwd);
    if (!dir)
        return std::nullopt;
    return host_path_of(d->root_for(d->cwd), *dir);
}

std::optional<FileIdentity> Dos::identity(std::string_view path) const {
    auto located = locate(path);
    // NUL and missing names have no identity. Links are already resolved in the target, so a link
    // and the file it leads to compare equal, as do two hard links.
    if (!located ||
        (located->what != Located::What::Entry && located->what != Located::What::Directory))
        return std::nullopt;
    struct stat st {};
    if (!stat_place(located->target, st))
        return std::nullopt;
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

std::optional<std::string> Dos::dos_path_of(const fs::path& host) const {
    std::error_code ec;
    // Links are resolved first, so the path must exist, and its components can be compared with
    // the roots, which were made canonical in the same way.
    const fs::path target = fs::canonical(host, ec);
    if (ec)
        return std::nullopt;
    // The deepest root that holds it: a drive's, or a mounted directory's below its name.
    const Drive* drive = nullptr;
    const DriveRoot* root = nullptr;
    auto consider = [&](const Drive& d, const DriveRoot& r) {
        // All roots that pass contain the target, so they lie within each other and the longest
        // path is the deepest. For /srv/c/sub/X, a drive at /srv/c/sub wins over one at /srv/c.
        // Between equal roots the first one considered stays.
        if (r.fd && is_inside(r.path, target) &&
            (!root || r.path.native().size() > root->path.native().size())) {
            drive = &d;
            root = &r;
        }
    };
    for (const Drive& d : drives_) {
        if (device_->drive_empty(d.letter))
            continue;
        consider(d, d.root());
        if (!d.mount_name.empty())
            consider(d, d.mount_root);
    }
    if (!root)
        return std::nullopt;
    std::vector<std::string> names;
    // The chosen pointer tells whether the root is a mounted directory, whose DOS path begins with
    // the mount's name.
    if (root == &drive->mount_root)
        names.push_back(drive->mount_name);
    auto dir = root_dir(*root);
    if (!dir)
        return std::nullopt;
    const fs::path relative = target.lexically_relative(root->path);
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        // The relative path is "." when the target is the root itself, which then gives just the
        // root's DOS path.
        if (*part == ".")
            continue;
        const std::vector<HostEntry>* entries = cache_.list(*root, *dir);
        if (!entries)
            return std::nullopt;
        auto it = std::find_if(entries->begin(), entries->end(),
                               [&](const HostEntry& e) { return e.host_name == part->native(); });
        // An entry missing from the listing has no DOS name, so no path can be given.
        if (it == entries->end())
            return std::nullopt;
        names.push_back(it->dos_name);
        // The last part may be a file, so the walk stops before the test for a directory.
        if (std::next(part) == relative.end())
            break;
        if (!it->is_directory)
            return std::nullopt;
        auto next = open_subdir(*root, *dir, it->host_name);
        if (!next)
            return std::nullopt;
        dir = std::move(next);
    }
    return join_dos(drive->letter, names);
}

std::optional<std::string> Dos::dos_directory_of(const fs::path& dir) const {
    std::optional<std::string> path = dos_path_of(dir);
    if (!path)
        return std::nullopt;
    // stat_now is called directly, so a device error here does not bring up the critical-error
    // handler.
    auto status = stat_now(*path);
    if (!status || !status->is_directory())
        return std::nullopt;
    return path;
}

} // namespace pc::dos
