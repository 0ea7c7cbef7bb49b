#pragma once

// The host side of a drive: directory listings with their DOS names, the check that keeps
// every path inside the drive, and file status in DOS terms.

#include "pc/dos/beneath.h"
#include "pc/dos/error.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pc::dos {

// DOS file attribute bits.
namespace attr {
inline constexpr uint8_t read_only = 0x01;
inline constexpr uint8_t hidden = 0x02;
inline constexpr uint8_t system = 0x04;
inline constexpr uint8_t volume = 0x08;
inline constexpr uint8_t directory = 0x10;
inline constexpr uint8_t archive = 0x20;
} // namespace attr

// A date and time packed as DOS keeps them in a directory entry.
struct DosDateTime {
    uint16_t date = 0; // (year - 1980) << 9 | month << 5 | day
    uint16_t time = 0; // hour << 11 | minute << 5 | second / 2

    int year() const { return 1980 + (date >> 9); }
    int month() const { return (date >> 5) & 0x0F; }
    int day() const { return date & 0x1F; }
    int hour() const { return time >> 11; }
    int minute() const { return (time >> 5) & 0x3F; }
    int second() const { return (time & 0x1F) * 2; }
};

// Host seconds since the epoch as a local DOS date and time, held to 1980-01-01 00:00:00
// through 2107-12-31 23:59:58.
DosDateTime dos_date_time(std::time_t seconds);

// One host directory entry that DOS can see.
struct HostEntry {
    std::string host_name;
    std::string dos_name; // upper case 8.3: the host name itself or its alias
    bool is_directory = false;
};

// What DOS reports about a file or directory.
struct HostStatus {
    bool is_directory = false;
    uint8_t attributes = 0;
    uint32_t size = 0; // held at 0FFFFFFFFh for larger host files
    DosDateTime stamp;
};

// True when `path` (made canonical) lies at or below `root` (canonical).
bool is_inside(const std::filesystem::path& root, const std::filesystem::path& path);

// The status of a place in DOS terms. `host_name` gives the hidden bit (a name that
// starts with a dot): the name as listed, which for a link is the link's own.
std::optional<HostStatus> host_status(const HostPlace& place, std::string_view host_name);
// The same for an entry of a listed directory, through an in-drive link.
std::optional<HostStatus> entry_status(const DriveRoot& root, const HostDir& dir,
                                       std::string_view host_name);

// Listings of host directories, by the directory's identity (not its path). A listing is
// brought up to date name by name as the host reports changes in its directory (inotify),
// and by DOS itself for its own changes, so a change costs one name, not a new listing.
// Where the host cannot watch, a listing is kept while the directory's modification time
// stays the same and lies a few seconds back (the host's clock for it is coarse), and
// otherwise checked against a fresh read of the names each time. Entries are sorted by DOS
// name. Only regular files and directories are listed; a symbolic link is listed only when
// it leads to one inside the drive's root.
class DirectoryCache {
public:
    enum class Watch { Host, None };
    // Watch::None leaves out the host's change reports (the fallback where it has none).
    explicit DirectoryCache(Watch watch = Watch::Host);
    ~DirectoryCache();
    DirectoryCache(const DirectoryCache&) = delete;
    DirectoryCache& operator=(const DirectoryCache&) = delete;

    // The entries of `dir` (a directory inside `root`), or null when it cannot be read.
    // The pointer holds until the next call.
    const std::vector<HostEntry>* list(const DriveRoot& root, const HostDir& dir);
    // DOS itself made, removed or renamed `host_name` in `dir`.
    void changed(const HostDir& dir, std::string_view host_name);
    // Forgets every listing.
    void clear();

private:
    struct Slot;
    using Slots = std::vector<std::unique_ptr<Slot>>;

    // Reads the host's change reports and applies them.
    void take_reports();
    Slots::iterator drop(Slots::iterator slot);

    static constexpr std::size_t kSlots = 16;
    Slots slots_; // most recently used first
    int inotify_ = -1;
};

// Finds a DOS name (upper case) in a listing.
const HostEntry* find_entry(const std::vector<HostEntry>& entries, std::string_view dos_name);

} // namespace pc::dos
