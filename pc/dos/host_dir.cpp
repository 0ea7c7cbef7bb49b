#include "pc/dos/host_dir.h"

#include "pc/dos/names.h"

#include <algorithm>
#include <sys/stat.h>
#include <unordered_set>

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

// A directory modified this recently may change again without its time changing.
constexpr time_t kRacySeconds = 2;

// The kind of a listed host entry: a symbolic link counts as what it leads to, and only
// when that lies inside the root.
enum class EntryKind { Hidden, File, Directory };

EntryKind entry_kind(const fs::path& root, const fs::directory_entry& entry) {
    std::error_code ec;
    fs::file_status status = entry.symlink_status(ec);
    if (ec)
        return EntryKind::Hidden;
    if (fs::is_symlink(status)) {
        const fs::path target = fs::canonical(entry.path(), ec);
        if (ec || !is_inside(root, target))
            return EntryKind::Hidden;
        status = fs::status(target, ec);
        if (ec)
            return EntryKind::Hidden;
    }
    if (fs::is_regular_file(status))
        return EntryKind::File;
    if (fs::is_directory(status))
        return EntryKind::Directory;
    return EntryKind::Hidden; // devices, pipes, sockets
}

std::vector<HostEntry> read_directory(const fs::path& root, const fs::path& dir, bool& ok) {
    std::vector<HostEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    ok = !ec;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const EntryKind kind = entry_kind(root, *it);
        if (kind == EntryKind::Hidden)
            continue;
        HostEntry entry;
        entry.host_name = it->path().filename().string();
        entry.is_directory = kind == EntryKind::Directory;
        entries.push_back(std::move(entry));
    }
    // Host order decides which of two colliding names keeps its own and who gets which
    // alias, so the same directory always gives the same names.
    std::sort(entries.begin(), entries.end(),
              [](const HostEntry& a, const HostEntry& b) { return a.host_name < b.host_name; });
    std::unordered_set<std::string> taken;
    for (HostEntry& entry : entries) {
        if (!is_valid_short_name(entry.host_name))
            continue;
        std::string name = upper(entry.host_name);
        if (taken.insert(name).second)
            entry.dos_name = std::move(name);
    }
    for (HostEntry& entry : entries) {
        if (!entry.dos_name.empty())
            continue;
        entry.dos_name = make_alias(entry.host_name,
                                    [&](const std::string& alias) { return taken.count(alias); });
        taken.insert(entry.dos_name);
    }
    std::sort(entries.begin(), entries.end(),
              [](const HostEntry& a, const HostEntry& b) { return a.dos_name < b.dos_name; });
    return entries;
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

const std::vector<HostEntry>* DirectoryCache::list(const fs::path& root, const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        Slot& slot = **it;
        if (slot.dir != dir || slot.root != root)
            continue;
        if (!slot.racy && slot.inode == st.st_ino && slot.changed.tv_sec == st.st_mtim.tv_sec &&
            slot.changed.tv_nsec == st.st_mtim.tv_nsec) {
            std::rotate(slots_.begin(), it, it + 1);
            return &slots_.front()->entries;
        }
        slots_.erase(it);
        break;
    }
    bool ok = false;
    auto slot = std::make_unique<Slot>();
    slot->entries = read_directory(root, dir, ok);
    if (!ok)
        return nullptr;
    slot->root = root;
    slot->dir = dir;
    slot->changed = st.st_mtim;
    slot->inode = st.st_ino;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    slot->racy = st.st_mtim.tv_sec + kRacySeconds >= now.tv_sec;
    if (slots_.size() >= kSlots)
        slots_.pop_back();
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
