// Directory search, the environment and the PATH search.

#include "pc/dos/dos.h"

#include "io/text.h"
#include "pc/dos/dos_internal.h"
#include "pc/dos/names.h"

namespace pc::dos {

namespace fs = std::filesystem;

// The matches are copied out with the status they have now, so later changes on the host do not
// show in the search.
Result<DirSearch> Dos::find_first_now(std::string_view pattern, uint8_t attributes) const {
    auto parsed = parse(pattern);
    if (!parsed)
        return parsed.error();
    auto dir = host_directory(*parsed->drive, parsed->dirs);
    if (!dir)
        return dir.error();
    if (parsed->name.empty() || attributes == attr::volume)
        return DosError::NoMoreFiles; // no name to match; and the drives have no labels
    const auto fcb = parse_pattern(parsed->name);
    if (!fcb)
        return DosError::PathNotFound;
    // Entries with any of these bits are found only when the mask asks for them.
    constexpr uint8_t kSpecial = attr::hidden | attr::system | attr::directory;

    DirSearch search;
    // A drive's root has no dot entries. Both names take the stamp of the directory itself, and
    // `dir` is copied because the listing below still needs it.
    if (!parsed->dirs.empty() && (attributes & attr::directory)) {
        auto here = host_status(HostPlace{dir->copy(), "."}, {});
        for (const char* name : {".", ".."}) {
            if (!here || !fcb_match(*fcb, fcb_form(name)))
                continue;
            search.entries_.push_back(DirEntry{name, attr::directory, 0, here->stamp});
        }
    }
    // The listing belongs to cache_, where a later call may drop it, so what is needed of it is
    // copied into the search.
    const std::vector<HostEntry>* entries =
        cache_.list(parsed->drive->root_for(parsed->dirs), *dir);
    if (!entries)
        return DosError::PathNotFound;
    for (const HostEntry& entry : *entries) {
        if (!fcb_match(*fcb, fcb_form(entry.dos_name)))
            continue;
        // The listing holds only names and a directory flag, so attributes, size and time are read
        // afresh; an entry that has gone since is passed over.
        auto status = entry_status(parsed->drive->root_for(parsed->dirs), *dir, entry.host_name);
        // With attr::directory in the mask only the hidden and system bits are still tested: a
        // plain directory passes, a hidden one needs attr::hidden too. Archive and read-only never
        // keep an entry out.
        if (!status || (status->attributes & kSpecial & ~attributes))
            continue;
        search.entries_.push_back(
            DirEntry{entry.dos_name, status->attributes, status->size, status->stamp});
    }
    if (search.entries_.empty())
        return DosError::NoMoreFiles;
    return search;
}

// Finding nothing gives an empty list here; other errors, such as a bad path, are passed on.
Result<std::vector<DirEntry>> Dos::list(std::string_view pattern, uint8_t attributes) const {
    auto search = find_first(pattern, attributes);
    if (!search) {
        if (search.error() == DosError::NoMoreFiles)
            return std::vector<DirEntry>{};
        return search.error();
    }
    return std::move(search->entries_);
}

// PATH, in any letter case, is the one variable there is, and an empty one counts as unset.
std::optional<std::string> Dos::getenv(std::string_view name) const {
    if (io::ascii_upper(name) != "PATH" || path_.empty())
        return std::nullopt;
    return path_;
}

std::optional<std::string> Dos::search_path(std::string_view name) const {
    auto found = [&](std::string_view candidate) -> std::optional<std::string> {
        auto status = stat(candidate);
        if (!status || !status->is_regular())
            return std::nullopt;
        auto full = full_path(candidate);
        if (!full)
            return std::nullopt;
        return *full;
    };
    if (name.empty())
        return std::nullopt;
    // A name with a drive or directory is tried just as written, never along the PATH.
    if (name.find_first_of(":\\/") != std::string_view::npos)
        return found(name);
    if (auto here = found(name))
        return here;
    std::string_view rest = path_;
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        std::string_view dir = rest.substr(0, semicolon);
        rest =
            semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
        while (!dir.empty() && dir.front() == ' ')
            dir.remove_prefix(1);
        while (!dir.empty() && dir.back() == ' ')
            dir.remove_suffix(1);
        // " C:\DOS ;;D:" gives C:\DOS and D:. The empty part between them must be skipped, as
        // back() below needs a character.
        if (dir.empty())
            continue;
        std::string candidate(dir);
        const char last = candidate.back();
        if (last != '\\' && last != '/' && last != ':')
            candidate += '\\';
        candidate += name;
        if (auto there = found(candidate))
            return there;
    }
    return std::nullopt;
}

const char* describe(DosError error) {
    switch (error) {
    case DosError::None: return "no error";
    case DosError::InvalidFunction: return "invalid function";
    case DosError::FileNotFound: return "file not found";
    case DosError::PathNotFound: return "path not found";
    case DosError::TooManyOpenFiles: return "too many open files";
    case DosError::AccessDenied: return "access denied";
    case DosError::InvalidHandle: return "invalid handle";
    case DosError::InsufficientMemory: return "insufficient memory";
    case DosError::InvalidAccess: return "invalid access code";
    case DosError::InvalidDrive: return "invalid drive";
    case DosError::RemoveCurrentDirectory: return "attempt to remove the current directory";
    case DosError::NotSameDevice: return "not same device";
    case DosError::NoMoreFiles: return "no more files";
    case DosError::WriteProtected: return "write protected";
    case DosError::DriveNotReady: return "drive not ready";
    case DosError::WriteFault: return "write fault";
    case DosError::ReadFault: return "read fault";
    case DosError::GeneralFailure: return "general failure";
    case DosError::DiskFull: return "disk full";
    case DosError::FileExists: return "file exists";
    case DosError::CannotMake: return "cannot make directory entry";
    }
    // Reached only by a number that is no enumerator; without a default label the compiler can
    // warn when a new one lacks its text.
    return "unknown error";
}

} // namespace pc::dos
