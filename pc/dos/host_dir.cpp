#include "pc/dos/host_dir.h"

#include "io/text.h"
#include "pc/dos/names.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

// A directory modified this recently may change again without its time changing.
constexpr time_t kRacySeconds = 2;

// The kind of a listed host entry: a symbolic link counts as what it leads to, and only
// when that lies inside the root.
enum class EntryKind : unsigned char { Hidden, File, Directory };

// One name read from a host directory, with the type readdir gave and what DOS sees.
struct RawEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    EntryKind kind = EntryKind::Hidden;
};

unsigned char dirent_type(mode_t mode) {
    if (S_ISREG(mode))
        return DT_REG;
    if (S_ISDIR(mode))
        return DT_DIR;
    if (S_ISLNK(mode))
        return DT_LNK;
    return DT_UNKNOWN + 100; // a pipe, device or socket: never listed
}

EntryKind kind_of(mode_t mode) {
    return S_ISREG(mode)   ? EntryKind::File
           : S_ISDIR(mode) ? EntryKind::Directory
                           : EntryKind::Hidden;
}

EntryKind entry_kind(const DriveRoot& root, const HostDir& dir, const RawEntry& raw) {
    if (raw.type == DT_REG)
        return EntryKind::File;
    if (raw.type == DT_DIR)
        return EntryKind::Directory;
    if (raw.type != DT_LNK && raw.type != DT_UNKNOWN)
        return EntryKind::Hidden;
    auto place = resolve_entry(root, dir, raw.name);
    struct stat st {};
    if (!place || !stat_place(*place, st))
        return EntryKind::Hidden;
    return kind_of(st.st_mode);
}

std::optional<std::vector<RawEntry>> read_raw(const DriveRoot& root, const HostDir& dir) {
    const int fd = ::openat(dir.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR* handle = ::fdopendir(fd);
    if (!handle) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<RawEntry> out;
    while (const dirent* entry = ::readdir(handle)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        out.push_back(RawEntry{entry->d_name, entry->d_type});
    }
    ::closedir(handle);
    std::sort(out.begin(), out.end(),
              [](const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
    for (RawEntry& raw : out)
        raw.kind = entry_kind(root, dir, raw);
    return out;
}

// A host name DOS shows as it is: a DOS name, but not the null device's (which every
// directory has, so a file of that name would be out of reach).
bool has_own_dos_name(const std::string& host_name) {
    return is_valid_short_name(host_name) && !is_nul_device(io::ascii_upper(host_name));
}

// The listing of a directory's names, and how many of them are seen through an alias.
std::vector<HostEntry> make_entries(const std::vector<RawEntry>& raw_entries,
                                    std::size_t& aliases) {
    // Host order (raw_entries is sorted) decides which of two colliding names keeps its own
    // and who gets which alias, so the same directory always gives the same names.
    std::vector<HostEntry> entries;
    for (const RawEntry& raw : raw_entries) {
        if (raw.kind != EntryKind::Hidden)
            entries.push_back(HostEntry{raw.name, {}, raw.kind == EntryKind::Directory});
    }
    std::unordered_set<std::string> taken;
    for (HostEntry& entry : entries) {
        if (!has_own_dos_name(entry.host_name))
            continue;
        std::string name = io::ascii_upper(entry.host_name);
        if (taken.insert(name).second)
            entry.dos_name = std::move(name);
    }
    aliases = 0;
    // Numbers below the next one of a stem are all taken, and stay so: starting there gives
    // the same alias as starting from 1, without trying them all again.
    std::unordered_map<std::string, unsigned> next_number;
    for (HostEntry& entry : entries) {
        if (!entry.dos_name.empty())
            continue;
        ++aliases;
        const AliasParts parts = alias_parts(entry.host_name);
        unsigned& number = next_number[parts.stem.substr(0, 8) + parts.suffix];
        number = std::max(number, 1u);
        while (taken.count(entry.dos_name = numbered_alias(parts, number)))
            ++number;
        taken.insert(entry.dos_name);
        ++number;
    }
    std::sort(entries.begin(), entries.end(),
              [](const HostEntry& a, const HostEntry& b) { return a.dos_name < b.dos_name; });
    return entries;
}

bool same_names(const std::vector<RawEntry>& names, const std::vector<RawEntry>& raw) {
    if (names.size() != raw.size())
        return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].name != raw[i].name || names[i].type != raw[i].type)
            return false;
    }
    return true;
}

std::optional<FileIdentity> identity_of(int fd, struct stat& st) {
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

bool is_racy(const struct stat& st) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return st.st_mtim.tv_sec + kRacySeconds >= now.tv_sec;
}

} // namespace

DosDateTime dos_date_time(std::time_t seconds) {
    struct tm local {};
    if (!localtime_r(&seconds, &local) || local.tm_year < 80)
        return DosDateTime{uint16_t((0 << 9) | (1 << 5) | 1), 0};
    if (local.tm_year > 207)
        return DosDateTime{uint16_t((127 << 9) | (12 << 5) | 31),
                           uint16_t((23 << 11) | (59 << 5) | 29)};
    DosDateTime out;
    out.date = uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    out.time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return out;
}

bool is_inside(const fs::path& root, const fs::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        // A trailing separator of the root shows as an empty last element.
        if (r->empty() && std::next(r) == root.end())
            return true;
        if (p == path.end() || *r != *p)
            return false;
    }
    return true;
}

std::optional<HostStatus> host_status(const HostPlace& place, std::string_view host_name) {
    struct stat st {};
    if (!stat_place(place, st))
        return std::nullopt;
    HostStatus out;
    out.is_directory = S_ISDIR(st.st_mode);
    if (!out.is_directory && !S_ISREG(st.st_mode))
        return std::nullopt;
    out.attributes = out.is_directory ? attr::directory : attr::archive;
    if (!host_name.empty() && host_name.front() == '.')
        out.attributes |= attr::hidden;
    if (!out.is_directory && !(st.st_mode & S_IWUSR))
        out.attributes |= attr::read_only;
    if (!out.is_directory)
        out.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
    out.stamp = dos_date_time(st.st_mtim.tv_sec);
    return out;
}

std::optional<HostStatus> entry_status(const DriveRoot& root, const HostDir& dir,
                                       std::string_view host_name) {
    auto place = resolve_entry(root, dir, host_name);
    if (!place)
        return std::nullopt;
    return host_status(*place, host_name);
}

struct DirectoryCache::Slot {
    DriveRoot root; // a descriptor of its own, for the links in later reports
    FileIdentity root_id;
    FileIdentity id;
    HostDir dir;
    int watch = -1; // inotify watch, or -1 when the directory is not watched
    struct timespec changed {};
    // Unwatched and changed so lately that a later change might leave the same time:
    // the names are read again each time and compared.
    bool racy = false;
    std::vector<RawEntry> names; // every host name in the directory, sorted
    std::vector<HostEntry> entries;
    std::size_t aliases = 0;

    // Brings one name up to date: without a new listing where the change cannot move
    // another entry's DOS name, else a new one from the names already known.
    void update(const std::string& name);
};

void DirectoryCache::Slot::update(const std::string& name) {
    struct stat st {};
    const bool present = ::fstatat(dir.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    auto it = std::lower_bound(names.begin(), names.end(), name,
                               [](const RawEntry& e, const std::string& n) { return e.name < n; });
    const bool found = it != names.end() && it->name == name;
    if (!present && !found)
        return;
    RawEntry fresh{name, present ? dirent_type(st.st_mode) : (unsigned char)DT_UNKNOWN};
    if (present)
        fresh.kind = fresh.type == DT_LNK ? entry_kind(root, dir, fresh) : kind_of(st.st_mode);
    if (present && found && it->type == fresh.type && it->kind == fresh.kind)
        return;
    const EntryKind old_kind = found ? it->kind : EntryKind::Hidden;
    if (present && found)
        *it = fresh;
    else if (found)
        names.erase(it);
    else
        names.insert(it, fresh);

    const std::string dos_name = io::ascii_upper(name);
    const bool short_name = has_own_dos_name(name);
    if (!found && fresh.kind == EntryKind::Hidden)
        return;
    if (!found && short_name && !find_entry(entries, dos_name)) {
        // A new DOS name that nobody holds takes no other entry's name or alias.
        HostEntry entry{name, dos_name, fresh.kind == EntryKind::Directory};
        auto at = std::lower_bound(
            entries.begin(), entries.end(), dos_name,
            [](const HostEntry& e, const std::string& n) { return e.dos_name < n; });
        entries.insert(at, std::move(entry));
        return;
    }
    if (!present && old_kind == EntryKind::Hidden)
        return;
    if (!present && aliases == 0) {
        // Every entry holds its own name, so none was waiting for this one.
        auto at = std::lower_bound(
            entries.begin(), entries.end(), dos_name,
            [](const HostEntry& e, const std::string& n) { return e.dos_name < n; });
        if (at != entries.end() && at->host_name == name) {
            entries.erase(at);
            return;
        }
    }
    entries = make_entries(names, aliases);
}

DirectoryCache::DirectoryCache(Watch watch)
    : inotify_(watch == Watch::Host ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1) {}

DirectoryCache::~DirectoryCache() {
    if (inotify_ >= 0)
        ::close(inotify_);
}

DirectoryCache::Slots::iterator DirectoryCache::drop(Slots::iterator slot) {
    const int watch = (*slot)->watch;
    slot = slots_.erase(slot);
    // The host gives one watch per directory, shared by every listing of it.
    const bool shared = std::any_of(slots_.begin(), slots_.end(),
                                    [&](const auto& other) { return other->watch == watch; });
    if (watch >= 0 && !shared)
        ::inotify_rm_watch(inotify_, watch);
    return slot;
}

void DirectoryCache::clear() {
    while (!slots_.empty())
        drop(slots_.begin());
}

void DirectoryCache::take_reports() {
    if (inotify_ < 0)
        return;
    alignas(struct inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= got;) {
            struct inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += ssize_t(sizeof event) + ssize_t(event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                clear();
                continue;
            }
            for (auto it = slots_.begin(); it != slots_.end();) {
                if ((*it)->watch != event.wd) {
                    ++it;
                } else if (event.len > 0 && !(event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
                    (*it)->update(std::string(name, ::strnlen(name, event.len)));
                    ++it;
                } else {
                    // The directory itself went or moved: its names from the root changed.
                    it = drop(it);
                }
            }
        }
    }
}

void DirectoryCache::changed(const HostDir& dir, std::string_view host_name) {
    take_reports();
    struct stat st {};
    auto id = identity_of(dir.fd.get(), st);
    if (!id)
        return;
    for (auto& slot : slots_) {
        if (slot->id != *id)
            continue;
        slot->update(std::string(host_name));
        if (slot->watch < 0) {
            slot->changed = st.st_mtim;
            slot->racy = is_racy(st);
        }
    }
}

const std::vector<HostEntry>* DirectoryCache::list(const DriveRoot& root, const HostDir& dir) {
    take_reports();
    struct stat st {
    }, root_st{};
    auto id = identity_of(dir.fd.get(), st);
    auto root_id = identity_of(root.fd.get(), root_st);
    if (!id || !root_id || !S_ISDIR(st.st_mode))
        return nullptr;
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        Slot& slot = **it;
        if (slot.id != *id || slot.root_id != *root_id || slot.dir.names != dir.names)
            continue;
        bool valid = true;
        if (slot.watch < 0) {
            valid = slot.changed.tv_sec == st.st_mtim.tv_sec &&
                    slot.changed.tv_nsec == st.st_mtim.tv_nsec;
            if (valid && slot.racy) {
                auto raw = read_raw(slot.root, slot.dir);
                valid = raw && same_names(slot.names, *raw);
                slot.racy = is_racy(st);
            }
        }
        if (valid) {
            std::rotate(slots_.begin(), it, it + 1);
            return &slots_.front()->entries;
        }
        drop(it);
        break;
    }
    auto slot = std::make_unique<Slot>();
    slot->root = DriveRoot{root.path, root.fd.duplicate(), root.access};
    slot->root_id = *root_id;
    slot->id = *id;
    slot->dir = dir.copy();
    if (!slot->root.fd || !slot->dir.fd)
        return nullptr;
    // Watch first, so that no change after the read can go unreported. The descriptor's
    // name in /proc is the directory itself, wherever its path leads now.
    if (inotify_ >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(slot->dir.fd.get());
        slot->watch = ::inotify_add_watch(inotify_, self.c_str(),
                                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    }
    auto raw = read_raw(slot->root, slot->dir);
    if (!raw) {
        if (slot->watch >= 0 && std::none_of(slots_.begin(), slots_.end(), [&](const auto& other) {
                return other->watch == slot->watch;
            }))
            ::inotify_rm_watch(inotify_, slot->watch);
        return nullptr;
    }
    slot->changed = st.st_mtim;
    slot->racy = is_racy(st);
    slot->names = std::move(*raw);
    slot->entries = make_entries(slot->names, slot->aliases);
    if (slots_.size() >= kSlots)
        drop(slots_.end() - 1);
    slots_.insert(slots_.begin(), std::move(slot));
    return &slots_.front()->entries;
}

const HostEntry* find_entry(const std::vector<HostEntry>& entries, std::string_view dos_name) {
    auto it = std::lower_bound(
        entries.begin(), entries.end(), dos_name,
        [](const HostEntry& entry, std::string_view name) { return entry.dos_name < name; });
    if (it == entries.end() || it->dos_name != dos_name)
        return nullptr;
    return &*it;
}

} // namespace pc::dos
