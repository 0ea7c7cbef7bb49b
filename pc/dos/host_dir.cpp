#include "pc/dos/host_dir.h"

#include "pc/dos/names.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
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

// One name read from a host directory, with the type readdir gave.
struct RawEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

std::optional<std::vector<RawEntry>> read_raw(const fs::path& dir) {
    DIR* handle = ::opendir(dir.c_str());
    if (!handle)
        return std::nullopt;
    std::vector<RawEntry> out;
    while (const dirent* entry = ::readdir(handle)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        out.push_back(RawEntry{entry->d_name, entry->d_type});
    }
    ::closedir(handle);
    std::sort(out.begin(), out.end(),
              [](const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
    return out;
}

// The kind of a listed host entry: a symbolic link counts as what it leads to, and only
// when that lies inside the root.
enum class EntryKind { Hidden, File, Directory };

EntryKind entry_kind(const fs::path& root, const fs::path& dir, const RawEntry& raw) {
    if (raw.type == DT_REG)
        return EntryKind::File;
    if (raw.type == DT_DIR)
        return EntryKind::Directory;
    if (raw.type != DT_LNK && raw.type != DT_UNKNOWN)
        return EntryKind::Hidden; // devices, pipes, sockets
    const fs::path path = dir / raw.name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return EntryKind::Hidden;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path target = fs::canonical(path, ec);
        if (ec || !is_inside(root, target) || ::stat(target.c_str(), &st) != 0)
            return EntryKind::Hidden;
    }
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Directory;
    return EntryKind::Hidden;
}

std::vector<HostEntry> make_entries(const fs::path& root, const fs::path& dir,
                                    const std::vector<RawEntry>& raw_entries) {
    // Host order (raw_entries is sorted) decides which of two colliding names keeps its own
    // and who gets which alias, so the same directory always gives the same names.
    std::vector<HostEntry> entries;
    for (const RawEntry& raw : raw_entries) {
        const EntryKind kind = entry_kind(root, dir, raw);
        if (kind != EntryKind::Hidden)
            entries.push_back(HostEntry{raw.name, {}, kind == EntryKind::Directory});
    }
    std::unordered_set<std::string> taken;
    for (HostEntry& entry : entries) {
        if (!is_valid_short_name(entry.host_name))
            continue;
        std::string name = upper(entry.host_name);
        if (taken.insert(name).second)
            entry.dos_name = std::move(name);
    }
    // Numbers below the next one of a stem are all taken, and stay so: starting there gives
    // the same alias as starting from 1, without trying them all again.
    std::unordered_map<std::string, unsigned> next_number;
    for (HostEntry& entry : entries) {
        if (!entry.dos_name.empty())
            continue;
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

bool same_names(const std::vector<std::pair<std::string, unsigned char>>& names,
                const std::vector<RawEntry>& raw) {
    if (names.size() != raw.size())
        return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].first != raw[i].name || names[i].second != raw[i].type)
            return false;
    }
    return true;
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

std::optional<HostStatus> host_status(const fs::path& path, std::string_view host_name) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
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
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= got;) {
            struct inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += ssize_t(sizeof event) + ssize_t(event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                clear();
                continue;
            }
            for (auto it = slots_.begin(); it != slots_.end();)
                it = (*it)->watch == event.wd ? drop(it) : it + 1;
        }
    }
}

const std::vector<HostEntry>* DirectoryCache::list(const fs::path& root, const fs::path& dir) {
    take_reports();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    std::optional<std::vector<RawEntry>> raw;
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        Slot& slot = **it;
        if (slot.dir != dir || slot.root != root)
            continue;
        // The same path may lead to another directory now (a link changed, a rename).
        bool valid = slot.device == uint64_t(st.st_dev) && slot.inode == uint64_t(st.st_ino);
        if (valid && slot.watch < 0) {
            valid = slot.changed.tv_sec == st.st_mtim.tv_sec &&
                    slot.changed.tv_nsec == st.st_mtim.tv_nsec;
            if (valid && slot.racy) {
                raw = read_raw(dir);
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
    // Watch first, so that no change after the read can go unreported.
    if (inotify_ >= 0)
        slot->watch = ::inotify_add_watch(inotify_, dir.c_str(),
                                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (!raw || slot->watch >= 0)
        raw = read_raw(dir);
    if (!raw) {
        if (slot->watch >= 0 && std::none_of(slots_.begin(), slots_.end(), [&](const auto& other) {
                return other->watch == slot->watch;
            }))
            ::inotify_rm_watch(inotify_, slot->watch);
        return nullptr;
    }
    slot->root = root;
    slot->dir = dir;
    slot->device = uint64_t(st.st_dev);
    slot->inode = uint64_t(st.st_ino);
    slot->changed = st.st_mtim;
    slot->racy = is_racy(st);
    slot->entries = make_entries(root, dir, *raw);
    slot->names.reserve(raw->size());
    for (RawEntry& entry : *raw)
        slot->names.emplace_back(std::move(entry.name), entry.type);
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
