#include "pc/dos/dos.h"

#include "pc/dos/dos_internal.h"
#include "pc/dos/names.h"

#include <algorithm>

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

char upper_letter(char letter) {
    return (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

fs::path canonical_root(const fs::path& dir) {
    std::error_code ec;
    fs::path out = fs::canonical(dir, ec);
    if (ec)
        out = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    return out;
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
    return uint16_t(0x8000 | read | ((attributes & attr::read_only) ? 0 : write));
}

bool DirSearch::next() {
    if (index_ + 1 >= entries_.size())
        return false;
    ++index_;
    return true;
}

Dos::Dos(const DosConfig& config) : path_(config.path) {
    for (const DriveMapping& mapping : config.drives) {
        const char letter = upper_letter(mapping.letter);
        if (letter < 'A' || letter > 'Z' || mapping.disks.empty())
            continue;
        Drive* existing = drive(letter);
        if (!existing) {
            drives_.push_back(Drive{});
            existing = &drives_.back();
            existing->letter = letter;
        }
        for (const fs::path& dir : mapping.disks)
            existing->disks.push_back(canonical_root(dir));
    }
    std::sort(drives_.begin(), drives_.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });

    const std::string& start = config.start_directory;
    char letter = current_;
    if (start.size() >= 2 && start[1] == ':')
        letter = upper_letter(start[0]);
    if (drive_exists(letter)) {
        current_ = letter;
        (void)chdir(start);
    } else if (!drives_.empty()) {
        current_ = drives_.front().letter;
    }
}

Dos::~Dos() = default;

Dos::Drive* Dos::drive(char letter) {
    letter = upper_letter(letter);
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
    current_ = upper_letter(letter);
    return {};
}

std::optional<char> Dos::first_floppy() const {
    for (const Drive& d : drives_) {
        if (d.disks.size() > 1)
            return d.letter;
    }
    return std::nullopt;
}

bool Dos::next_disk(char letter) {
    Drive* d = drive(letter);
    if (!d || d->disks.size() < 2)
        return false;
    d->disk = (d->disk + 1) % d->disks.size();
    d->cwd.clear();
    cache_.clear();
    return true;
}

int Dos::current_disk(char letter) const {
    const Drive* d = drive(letter);
    return d ? int(d->disk) : 0;
}

int Dos::disk_count(char letter) const {
    const Drive* d = drive(letter);
    return d ? int(d->disks.size()) : 0;
}

Result<Dos::Parsed> Dos::parse(std::string_view path, bool trailing_is_name) const {
    Parsed out;
    char letter = current_;
    if (path.size() >= 2 && path[1] == ':') {
        letter = upper_letter(path[0]);
        path.remove_prefix(2);
    }
    out.drive = drive(letter);
    if (!out.drive)
        return DosError::PathNotFound;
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
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (part == ".")
            continue;
        if (part == "..") {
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

Result<fs::path> Dos::host_directory(const Drive& d, const std::vector<std::string>& names) const {
    fs::path host = d.root();
    for (const std::string& name : names) {
        const std::vector<HostEntry>* entries = cache_.list(d.root(), host);
        if (!entries)
            return DosError::PathNotFound;
        const HostEntry* entry = find_entry(*entries, name);
        if (!entry || !entry->is_directory)
            return DosError::PathNotFound;
        host /= entry->host_name;
    }
    // The last word on confinement: whatever the listings said, the real place must lie
    // inside the drive.
    std::error_code ec;
    fs::path real = fs::canonical(host, ec);
    if (ec || !is_inside(d.root(), real) || !fs::is_directory(real, ec))
        return DosError::PathNotFound;
    return real;
}

Result<Dos::Located> Dos::locate(std::string_view path, bool trailing_is_name) const {
    auto parsed = parse(path, trailing_is_name);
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
        out.host = out.target = out.dir;
        return out;
    }
    auto name = normalise_name(out.parsed.name);
    if (!name)
        return DosError::PathNotFound;
    out.dos_name = std::move(*name);
    if (is_nul_device(out.dos_name)) {
        out.what = Located::What::Nul;
        return out;
    }
    const std::vector<HostEntry>* entries = cache_.list(out.parsed.drive->root(), out.dir);
    if (!entries)
        return DosError::PathNotFound;
    const HostEntry* entry = find_entry(*entries, out.dos_name);
    if (!entry) {
        out.what = Located::What::Missing;
        out.host = out.dir / truncated_name(out.parsed.name);
        return out;
    }
    out.what = Located::What::Entry;
    out.entry = *entry;
    out.host = out.dir / entry->host_name;
    std::error_code ec;
    out.target = fs::canonical(out.host, ec);
    if (ec || !is_inside(out.parsed.drive->root(), out.target))
        return DosError::PathNotFound;
    return out;
}

Result<std::string> Dos::getcwd(char letter) const {
    const Drive* d = drive(letter == 0 ? current_ : letter);
    if (!d)
        return DosError::InvalidDrive;
    return join_dos(d->letter, d->cwd);
}

Result<void> Dos::chdir(std::string_view path) {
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
    auto dir = host_directory(*parsed->drive, names);
    if (!dir)
        return dir.error();
    drive(parsed->drive->letter)->cwd = std::move(names);
    return {};
}

Result<std::string> Dos::full_path(std::string_view path) const {
    auto parsed = parse(path);
    if (!parsed)
        return parsed.error();
    auto dir = host_directory(*parsed->drive, parsed->dirs);
    if (!dir)
        return dir.error();
    std::vector<std::string> names = parsed->dirs;
    if (!parsed->name.empty()) {
        if (!parse_pattern(parsed->name))
            return DosError::PathNotFound;
        names.push_back(upper(truncated_name(parsed->name)));
    }
    return join_dos(parsed->drive->letter, names);
}

std::optional<fs::path> Dos::host_path(std::string_view path) const {
    auto located = locate(path);
    if (!located)
        return std::nullopt;
    switch (located->what) {
    case Located::What::Directory:
    case Located::What::Entry: return located->target;
    case Located::What::Missing: {
        // Where a new name would go, unless something DOS does not show already sits
        // there: a link leading out, or a pipe, must not be handed on.
        std::error_code ec;
        if (fs::symlink_status(located->host, ec).type() != fs::file_type::not_found)
            return std::nullopt;
        return located->host;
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
    return *dir;
}

std::optional<std::string> Dos::dos_directory_of(const fs::path& dir) const {
    std::error_code ec;
    const fs::path target = fs::canonical(dir, ec);
    if (ec)
        return std::nullopt;
    const Drive* best = nullptr;
    for (const Drive& d : drives_) {
        if (is_inside(d.root(), target) &&
            (!best || d.root().native().size() > best->root().native().size()))
            best = &d;
    }
    if (!best)
        return std::nullopt;
    std::vector<std::string> names;
    fs::path host = best->root();
    for (const fs::path& part : target.lexically_relative(best->root())) {
        if (part == ".")
            continue;
        const std::vector<HostEntry>* entries = cache_.list(best->root(), host);
        if (!entries)
            return std::nullopt;
        auto it = std::find_if(entries->begin(), entries->end(), [&](const HostEntry& e) {
            return e.is_directory && e.host_name == part.native();
        });
        if (it == entries->end())
            return std::nullopt;
        names.push_back(it->dos_name);
        host /= part;
    }
    return join_dos(best->letter, names);
}

} // namespace pc::dos
