#pragma once

// Buffered binary file streams of DOS, closed when they go out of scope.

#include "pc/dos/beneath.h"
#include "pc/dos/critical.h"
#include "pc/dos/error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace pc::dos {

enum class OpenMode {
    Read,            // existing file, reading ("rb")
    Write,           // create or truncate, writing ("wb")
    Append,          // create or keep, every write at the end ("ab")
    ReadWrite,       // existing file, reading and writing ("r+b")
    ReadWriteCreate, // create or truncate, reading and writing ("w+b")
    CreateNew,       // a new file only (DOS error 80 if it exists), writing
    // Create or replace, writing, as a whole: the new contents take the name only when
    // close() succeeds, and until then (and for good after a failed write, or when the File
    // is dropped unclosed) an old file of that name stays as it was. The new file gets
    // ordinary attributes and the current time.
    Replace,
};

enum class SeekFrom { Start, Current, End };

class Dos;

// An open DOS file or the NUL device. Reads and writes go through one buffer, as a C
// stream's do; a request at least as large as the buffer goes straight to the file.
class File {
public:
    // DOS's default stream buffer.
    static constexpr std::size_t kDefaultBufferSize = 512;

    File() = default; // not open
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool is_open() const { return fd_ >= 0 || null_device_; }
    bool is_device() const { return null_device_; }

    // Up to `count` bytes; fewer at the end of the file (then eof() is true) or on an error.
    std::size_t read(void* destination, std::size_t count);
    // The next byte, or -1 at the end of the file or on an error.
    int get();
    // Writes `count` bytes; returns how many were taken (fewer only on an error).
    std::size_t write(const void* source, std::size_t count);
    bool put(uint8_t byte) { return write(&byte, 1) == 1; }

    // Moves the position (past the end is allowed; before the start is DOS error 1).
    Result<void> seek(int64_t offset, SeekFrom from = SeekFrom::Start);
    uint64_t tell() const;
    // The file's length in bytes, pending writes included.
    Result<uint64_t> length();

    // True once a read met the end of the file; a seek clears it.
    bool eof() const { return eof_; }
    // True once a read or write failed (or was not allowed by the open mode).
    bool error() const { return error_; }
    // What the last failed read or write met: ReadFault or WriteFault for a device error,
    // DiskFull, WriteProtected, AccessDenied; None when nothing failed.
    DosError fault() const { return fault_; }
    void clear_error() {
        error_ = false;
        eof_ = false;
        fault_ = DosError::None;
    }

    // Writes out the buffer.
    Result<void> flush();
    // Flushes, then uses a buffer of `bytes` (0: unbuffered), as setvbuf does.
    void set_buffer_size(std::size_t bytes);
    std::size_t buffer_size() const { return buffer_size_; }

    // Flushes and closes; reports a failed write. A closed File can be closed again. A
    // Replace file then takes its name (or, after any failed write, is thrown away).
    Result<void> close();
    // Closes a Replace file without giving it the name; any other file is just closed.
    void discard();

private:
    friend class Dos;
    enum class State { Idle, Reading, Writing };

    // Where a Replace file goes when it is closed: written unnamed (or, where the host
    // cannot, under `temp`) in `dir`, then linked or renamed to `name`.
    struct Commit {
        UniqueFd dir;
        std::string name;
        std::string temp; // empty: the file has no name yet
    };

    File(int fd, OpenMode mode, std::shared_ptr<int> open_count);
    File(int fd, std::unique_ptr<Commit> commit, std::shared_ptr<int> open_count);
    static File null_device(std::shared_ptr<int> open_count);

    bool flush_writes();
    bool fill();
    // pread and pwrite of the whole request that ask the critical-error handler about
    // device errors; the bytes moved (all of them after Ignore), or fewer (-1 for none)
    // with the fault recorded.
    ssize_t read_host(uint8_t* data, std::size_t count, uint64_t offset);
    ssize_t write_host(const uint8_t* data, std::size_t count, uint64_t offset);
    Result<void> commit();

    int fd_ = -1;
    bool null_device_ = false;
    bool can_read_ = false;
    bool can_write_ = false;
    bool append_ = false;
    State state_ = State::Idle;
    std::vector<uint8_t> buffer_;
    std::size_t buffer_size_ = kDefaultBufferSize;
    // Idle: the position. Reading: the file offset of buffer_[0], which holds used_ bytes,
    // next_ of them consumed. Writing: the offset where buffer_[0] goes, used_ bytes pending.
    uint64_t base_ = 0;
    std::size_t used_ = 0;
    std::size_t next_ = 0;
    bool eof_ = false;
    bool error_ = false;
    DosError fault_ = DosError::None;
    std::unique_ptr<Commit> commit_; // Replace files only
    // Shared with the Dos that opened the file, which limits how many are open.
    std::shared_ptr<int> open_count_;
    // Shared with the Dos too: the critical-error handler and the empty drives.
    std::shared_ptr<const DeviceState> device_;
    char drive_ = 'C';
    bool quiet_ = false; // closing in a destructor: the handler is not asked
};

} // namespace pc::dos
