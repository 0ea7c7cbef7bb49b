#pragma once

// DOS of the virtual PC: drives mapped to host directories, DOS paths, directories, file
// streams, directory search and the environment.
//
// Paths. A drive letter and colon may lead; backslash and forward slash both separate;
// "." and ".." are taken apart from the names first, and ".." at a drive's root stays at
// the root. Names compare without regard to case and are reported in upper case. Each
// name is cut to 8.3 as DOS cuts it ("LONGFILENAME.TEXT" is "LONGFILE.TEX"); a refused
// character, wildcards included, is error 3 (path not found). A host name that is not a
// DOS name is seen through an alias such as "LONGNA~1.IFF" (the same each time the
// directory is listed, as long as its contents stay the same). "NUL", with any extension,
// is the null device in every existing directory. A name with a separator after it
// ("PICS\") names a directory. A path on a drive that is not mapped is error 3, as DOS
// gives it; operations on a drive itself (set_drive, getcwd) give 15.
//
// Attributes come from the host: directory; archive for every file; read-only for a file
// its owner may not write (kept so even for root); hidden for a name that starts with a dot.
// Dates and times are the host's modification time in local time.
//
// Confinement. A program reaches only what lies below its drives' directories: ".." works
// on DOS names and never reaches the host, host paths in a DOS path are just DOS names on
// the current drive, a symbolic link is followed only when it leads inside the drive's
// directory (others, and pipes, devices and sockets, are not seen at all). Every host
// operation goes through descriptors opened from the drive's root without the kernel
// following any link (beneath.h), so a host process that swaps a directory for a link
// while DOS works cannot lead it out.
//
// New names. Files and directories a program creates get the name as the program wrote it,
// cut to 8.3 but with the case of its letters kept (DOS programs mostly write upper case).
//
// Floppy drives. A drive mapped to several directories is a floppy drive with that many
// disks; the first is in at start. next_disk() puts in the next, after the last the first
// again, and makes the drive's root its current directory, as a disk change does. Drives
// A and B and every drive with several disks are floppy drives: eject() takes the disk
// out, and until next_disk() puts one in, every operation on the drive (and on the files
// open on it) meets "drive not ready".
//
// Critical errors (critical.h): device errors ask the handler that set_critical_handler()
// installed before an operation returns them.

#include "pc/dos/config.h"
#include "pc/dos/critical.h"
#include "pc/dos/error.h"
#include "pc/dos/file.h"
#include "pc/dos/host_dir.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

// What DOS reports about a file, directory or device.
struct FileStatus {
    enum class Kind { Regular, Directory, Device };
    Kind kind = Kind::Regular;
    uint8_t attributes = 0; // attr:: bits
    uint32_t size = 0;
    DosDateTime stamp;

    bool is_regular() const { return kind == Kind::Regular; }
    bool is_directory() const { return kind == Kind::Directory; }
    // The C library's st_mode as a DOS compiler gives it: 8000h regular, 4000h directory,
    // 2000h character device, with 0100h read and 0080h write permission bits.
    uint16_t mode() const;
};

// One entry found by a directory search.
struct DirEntry {
    std::string name; // 8.3, upper case, or "." / ".."
    uint8_t attributes = 0;
    uint32_t size = 0;
    DosDateTime stamp;
};

// The state of a find-first / find-next search: the entries that matched, in DOS name
// order ("." and ".." first), taken when the search began.
class DirSearch {
public:
    // The entry found last. Pre: the search has one (find_first succeeded, next() was true).
    const DirEntry& entry() const { return entries_[index_]; }
    // Finds the next entry; false when there is none (DOS error 18, no more files).
    bool next();

private:
    friend class Dos;
    std::vector<DirEntry> entries_;
    std::size_t index_ = 0;
};

class Dos {
public:
    // Files open at once: DOS's 20 handles less the 5 standard ones.
    static constexpr int kMaxOpenFiles = 15;

    // Maps the drives (repeated letters add disks) and selects the start directory; if that
    // cannot be entered, its drive's root, or else the first mapped drive's root.
    explicit Dos(const DosConfig& config);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Drives. Letters may be given in either case.
    bool drive_exists(char letter) const;
    std::vector<char> drives() const; // the mapped letters, A first
    char current_drive() const { return current_; }
    Result<void> set_drive(char letter);
    // The first drive with several disks, the one the host's disk key changes.
    std::optional<char> first_floppy() const;
    // Puts the next disk into a floppy drive (into an empty one, the disk after the one
    // taken out); false when the drive has fewer than 2 disks and is not empty.
    bool next_disk(char letter);
    // Takes the disk out of a floppy drive; false for other drives.
    bool eject(char letter);
    bool is_floppy(char letter) const;
    bool drive_empty(char letter) const;
    // Which disk is in (0 first) and how many the drive has (0 if not mapped).
    int current_disk(char letter) const;
    int disk_count(char letter) const;

    // The program's critical-error handler (an empty one: none); returns the one before.
    CriticalHandler set_critical_handler(CriticalHandler handler);

    // Directories.
    // The current directory of a drive (0: the current drive) as "C:\VORLINDE".
    Result<std::string> getcwd(char letter = 0) const;
    // Changes the current directory of the drive the path names (not the current drive).
    Result<void> chdir(std::string_view path);
    Result<void> mkdir(std::string_view path);
    Result<void> rmdir(std::string_view path);
    Result<void> remove(std::string_view path);
    // Renames or moves a file or directory on one drive; the new name must not exist.
    Result<void> rename(std::string_view from, std::string_view to);
    Result<FileStatus> stat(std::string_view path) const;
    // The path in full, with drive and root, as DOS names: "C:\VORLINDE\PICS\A.IFF". The
    // last name need not exist (it is then given normalised), the directories must.
    Result<std::string> full_path(std::string_view path) const;

    // Directory search with a DOS pattern ("C:\PICTURE\*.*") and an attribute mask: normal
    // files are always found, hidden, system and directory entries only when the mask has
    // their bit. No match is error 18, a missing directory error 3.
    Result<DirSearch> find_first(std::string_view pattern, uint8_t attributes) const;
    // All entries that find_first and next() would give (an empty list for error 18).
    Result<std::vector<DirEntry>> list(std::string_view pattern, uint8_t attributes) const;

    // Files.
    Result<File> open(std::string_view path, OpenMode mode);
    int open_file_count() const { return *open_count_; }

    // The environment: only PATH, from the configuration (nullopt when it is empty).
    std::optional<std::string> getenv(std::string_view name) const;
    // Looks for a file: a name with a drive or directory exactly there; a bare name in the
    // current directory, then in each PATH directory in order. The full path of the first
    // regular file found.
    std::optional<std::string> search_path(std::string_view name) const;

    // The host side, for the launcher only (programs never see host paths).
    // The host path of an existing file or directory, or where a new name in an existing
    // directory would be made; nullopt for devices and what cannot be reached.
    std::optional<std::filesystem::path> host_path(std::string_view path) const;
    std::optional<std::filesystem::path> host_path_of_current_directory() const;
    // The DOS path that shows the host file or directory `host` ("C:\\VORLINDE\\A.IFF"),
    // through the drive (or mounted directory) with the deepest root that holds it; nullopt
    // when none does.
    std::optional<std::string> dos_path_of(const std::filesystem::path& host) const;
    // The same for a directory only.
    std::optional<std::string> dos_directory_of(const std::filesystem::path& dir) const;

    // Which host file or directory a path names (links followed inside the drive), so that
    // a copy can tell a file from itself under another name; nullopt when there is none.
    std::optional<FileIdentity> identity(std::string_view path) const;

private:
    // The operations as they stand, without asking the critical-error handler.
    Result<void> chdir_now(std::string_view path);
    Result<void> mkdir_now(std::string_view path);
    Result<void> rmdir_now(std::string_view path);
    Result<void> remove_now(std::string_view path);
    Result<void> rename_now(std::string_view from, std::string_view to);
    Result<FileStatus> stat_now(std::string_view path) const;
    Result<std::string> full_path_now(std::string_view path) const;
    Result<DirSearch> find_first_now(std::string_view pattern, uint8_t attributes) const;
    Result<File> open_now(std::string_view path, OpenMode mode);
    // Runs `op` again for as long as it meets a device error the handler answers Retry.
    template <class Op>
    auto asking(std::string_view path, bool writing, Op op) const -> decltype(op());
    char letter_of(std::string_view path) const;

    struct Drive;
    struct Parsed;
    struct Located;

    Drive* drive(char letter);
    const Drive* drive(char letter) const;
    // A name followed by a separator ("PICS\") names a directory, or with Trailing::Name
    // the name the operation makes.
    enum class Trailing { Directory, Name };
    Result<Parsed> parse(std::string_view path, Trailing trailing = Trailing::Directory) const;
    Result<HostDir> host_directory(const Drive& drive, const std::vector<std::string>& names) const;
    Result<Located> locate(std::string_view path, Trailing trailing = Trailing::Directory) const;
    // A new file in `dir` that takes `name` when it is closed (OpenMode::Replace).
    Result<File> open_replacement(const DriveRoot& root, const HostDir& dir,
                                  std::string name) const;

    std::vector<Drive> drives_;
    char current_ = 'C';
    std::string path_;
    std::shared_ptr<int> open_count_ = std::make_shared<int>(0);
    std::shared_ptr<DeviceState> device_ = std::make_shared<DeviceState>();
    mutable DirectoryCache cache_;
};

} // namespace pc::dos
