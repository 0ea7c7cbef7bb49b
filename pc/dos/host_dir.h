#pragma once

// The host side of a drive: directory listings with their DOS names, the check that keeps
// every path inside the drive, and file status in DOS terms.

#include "pc/dos/error.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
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

// The host status of an entry, through an in-drive symbolic link. `host_name` gives the
// hidden bit (a name that starts with a dot).
std::optional<HostStatus> host_status(const std::filesystem::path& path,
                                      std::string_view host_name);

// Listings of host directories. A listing is kept until the host reports a change in its
// directory (inotify). Where the host cannot watch, it is kept while the directory's
// modification time stays the same and lies a few seconds back (the host's clock for it is
// coarse), and otherwise checked against a fresh read of the names each time. Entries are
// sorted by DOS name. Only regular files and directories are listed; a symbolic link is
// listed only when it leads to one inside the drive's root.
class DirectoryCache {
public:
    enum class Watch { Host, None };
    // Watch::None leaves out the host's change reports (the fallback where it has none).
    explicit DirectoryCache(Watch watch = Watch::Host);
    ~DirectoryCache();
    DirectoryCache(const DirectoryCache&) = delete;
    DirectoryCache& operator=(const DirectoryCache&) = delete;

    // The entries of `dir` (a host directory inside `root`), or null when it cannot be
    // read. The pointer holds until the next call.
    const std::vector<HostEntry>* list(const std::filesystem::path& root,
                                       const std::filesystem::path& dir);
    // Forgets every listing (after DOS itself changed a directory).
    void clear();

private:
    struct Slot {
        std::filesystem::path root;
        std::filesystem::path dir;
        uint64_t device = 0;
        uint64_t inode = 0;
        int watch = -1; // inotify watch, or -1 when the directory is not watched
        struct timespec changed {};
        // Unwatched and changed so lately that a later change might leave the same time:
        // the names are read again each time and compared.
        bool racy = false;
        // Every host name in the directory with its type, sorted.
        std::vector<std::pair<std::string, unsigned char>> names;
        std::vector<HostEntry> entries;
    };
    using Slots = std::vector<std::unique_ptr<Slot>>;

    // Reads the host's change reports and drops the listings they concern.
    void take_reports();
    Slots::iterator drop(Slots::iterator slot);

    static constexpr std::size_t kSlots = 16;
    Slots slots_; // most recently used first
    int inotify_ = -1;
};

// Finds a DOS name (upper case) in a listing.
const HostEntry* find_entry(const std::vector<HostEntry>& entries, std::string_view dos_name);

} // namespace pc::dos
