/*
 * Carries a DOS file's reads and writes to a host descriptor through one buffer. Transfers use
 * explicit offsets, so the position lives in base_, used_ and next_, whose meaning depends on
 * state_; read, write and seek must settle the old state (write out pending bytes, or drop those
 * read ahead) before entering another. Host transfers pass through read_host and write_host, which
 * turn failures into DOS errors and may put them to the critical-error handler. close() flushes,
 * gives a Replace file its name, and only then closes the descriptor, which the naming still
 * needs.
 */
#include "pc/dos/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pc::dos {

namespace {

// pread and pwrite, retried after signals and short transfers. Return the bytes moved, or
// -1 when nothing could be moved because of an error.
ssize_t read_at(int fd, uint8_t* data, std::size_t count, uint64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, data + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? ssize_t(done) : -1;
        // Zero bytes is the end of the file; the short count tells the caller so.
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return ssize_t(done);
}

ssize_t write_at(int fd, const uint8_t* data, std::size_t count, uint64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(fd, data + done, count - done, off_t(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        // A transfer of zero bytes ends the loop as an error does, since repeating it might never
        // finish.
        if (put <= 0)
            return done > 0 ? ssize_t(done) : -1;
        done += std::size_t(put);
    }
    return ssize_t(done);
}

// Gives an unnamed file (O_TMPFILE) a name in `dir`; false with errno set when it cannot.
bool link_unnamed(int fd, int dir, const std::string& name) {
    if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    // The name is taken, so the way through /proc would fail too; commit() looks for this errno to
    // choose a temporary name.
    if (errno == EEXIST)
        return false;
    // Linking by descriptor alone can need a privilege on Linux; following the descriptor's link
    // in /proc is the usual way without it.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Counts only what has reached the host, so callers that want pending bytes included flush first.
// A failed fstat gives 0.
uint64_t host_size(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
}

} // namespace

File::File(int fd, OpenMode mode, std::shared_ptr<int> open_count)
    : fd_(fd), open_count_(std::move(open_count)) {
    can_read_ =
        mode == OpenMode::Read || mode == OpenMode::ReadWrite || mode == OpenMode::ReadWriteCreate;
    // Every mode but Read may write; Append, CreateNew and Replace files therefore cannot be read.
    can_write_ = mode != OpenMode::Read;
    append_ = mode == OpenMode::Append;
    // `open_count` must not be null. close() takes this one off again, once per open file.
    ++*open_count_;
}

// The delegated constructor does the counting, so it must not be repeated here.
File::File(int fd, std::unique_ptr<Commit> commit, std::shared_ptr<int> open_count)
    : File(fd, OpenMode::Write, std::move(open_count)) {
    commit_ = std::move(commit);
}

File File::null_device(std::shared_ptr<int> open_count) {
    File file;
    // There is no descriptor: fd_ stays -1 and this flag alone makes is_open() true. The device
    // still counts as an open file.
    file.null_device_ = true;
    file.can_read_ = true;
    file.can_write_ = true;
    file.open_count_ = std::move(open_count);
    ++*file.open_count_;
    return file;
}

// The member initialisers have made this a closed file, so the assignment finds nothing to put
// away.
File::File(File&& other) noexcept {
    *this = std::move(other);
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The file held so far goes as in the destructor. The handler must not be asked, because
        // an exception from it could not leave a noexcept function.
        quiet_ = true;
        if (commit_)
            discard();
        else
            close();
        // `other` must end up closed: with no descriptor, device flag, commit or count left, its
        // destructor neither closes the file nor counts it down a second time.
        fd_ = std::exchange(other.fd_, -1);
        null_device_ = std::exchange(other.null_device_, false);
        can_read_ = other.can_read_;
        can_write_ = other.can_write_;
        append_ = other.append_;
        state_ = std::exchange(other.state_, State::Idle);
        buffer_ = std::move(other.buffer_);
        buffer_size_ = other.buffer_size_;
        base_ = other.base_;
        used_ = other.used_;
        next_ = other.next_;
        eof_ = other.eof_;
        error_ = other.error_;
        fault_ = other.fault_;
        commit_ = std::move(other.commit_);
        open_count_ = std::move(other.open_count_);
        device_ = std::move(other.device_);
        drive_ = other.drive_;
        quiet_ = other.quiet_;
    }
    return *this;
}

File::~File() {
    // Nothing may end the program from here: device errors are answered Fail.
    quiet_ = true;
    if (commit_)
        discard();
    else
        close();
}

ssize_t File::read_host(uint8_t* data, std::size_t count, uint64_t offset) {
    for (;;) {
        // Looked at on each pass, so a Retry succeeds once the drive is no longer empty.
        const bool empty = device_ && device_->drive_empty(drive_);
        // DOS knows a file's length without the disk: the end of the file is no error.
        if (empty && offset >= host_size(fd_))
            return 0;
        const ssize_t got = empty ? -1 : read_at(fd_, data, count, offset);
        if (got >= 0)
            return got;
        const DosError error = empty
                                   ? DosError::DriveNotReady
                                   : host_error(errno, DosError::AccessDenied, DosError::ReadFault);
        // Without a handler, while quiet, or for an error that is not critical, the answer is Fail
        // without a question.
        const CriticalAnswer answer = device_ && !quiet_ && is_critical(error)
                                          ? device_->ask({drive_, error, false, true})
                                          : CriticalAnswer::Fail;
        if (answer == CriticalAnswer::Retry)
            continue;
        if (answer == CriticalAnswer::Ignore) {
            // As if read: zeros, as far as the file goes.
            const uint64_t size = host_size(fd_);
            // 512 bytes asked for at offset 900 of a 1000-byte file give 100 zeros, so the caller
            // still meets the end of the file.
            const std::size_t zeros =
                offset >= size ? 0 : std::size_t(std::min<uint64_t>(count, size - offset));
            std::memset(data, 0, zeros);
            return ssize_t(zeros);
        }
        error_ = true;
        fault_ = error;
        return -1;
    }
}

ssize_t File::write_host(const uint8_t* data, std::size_t count, uint64_t offset) {
    std::size_t done = 0;
    for (;;) {
        const bool empty = device_ && device_->drive_empty(drive_);
        const ssize_t put = empty ? -1 : write_at(fd_, data + done, count - done, offset + done);
        // Progress is kept across Retry: after 300 of 512 bytes, the next pass writes the other
        // 212 at offset + 300.
        if (put > 0)
            done += std::size_t(put);
        if (done == count)
            return ssize_t(count);
        const DosError error =
            empty ? DosError::DriveNotReady
                  : host_error(errno, DosError::AccessDenied, DosError::WriteFault);
        const CriticalAnswer answer = device_ && !quiet_ && is_critical(error)
                                          ? device_->ask({drive_, error, true, true})
                                          : CriticalAnswer::Fail;
        if (answer == CriticalAnswer::Retry)
            continue;
        if (answer == CriticalAnswer::Ignore)
            return ssize_t(count); // as if written
        // error_ also stops close() from giving a Replace file its name, unless clear_error() is
        // called in between.
        error_ = true;
        fault_ = error;
        return done > 0 ? ssize_t(done) : -1;
    }
}

// Runs from close() after the flush, while fd_ is open. On failure the old file of that name is
// left as it was, and no temporary name stays in `temp`.
Result<void> File::commit() {
    Commit& c = *commit_;
    if (c.temp.empty()) {
        if (link_unnamed(fd_, c.dir.get(), c.name))
            return {};
        // The name is taken (an old file, to be replaced): link under a free one first.
        for (int attempt = 0; errno == EEXIST && attempt < 100; ++attempt) {
            c.temp = temporary_name();
            if (link_unnamed(fd_, c.dir.get(), c.temp))
                break;
            // An empty `temp` means no link was made. The loop goes on only while names are taken;
            // any other error ends it and is reported below.
            c.temp.clear();
        }
        if (c.temp.empty())
            return host_error(errno, DosError::AccessDenied, DosError::WriteFault);
    }
    // Both names are in the same directory, so the rename swaps the new file for the old in one
    // step.
    if (::renameat(c.dir.get(), c.temp.c_str(), c.dir.get(), c.name.c_str()) != 0) {
        // Saved first, because unlinkat may overwrite errno.
        const int error = errno;
        ::unlinkat(c.dir.get(), c.temp.c_str(), 0);
        c.temp.clear();
        return host_error(error, DosError::AccessDenied, DosError::WriteFault);
    }
    c.temp.clear();
    return {};
}

void File::discard() {
    if (commit_) {
        // A file that never got a name needs no unlinking: it vanishes with its descriptor.
        if (!commit_->temp.empty())
            ::unlinkat(commit_->dir.get(), commit_->temp.c_str(), 0);
        // Must go before close(), which would otherwise commit the file.
        commit_.reset();
        // What was not written yet is thrown away with the rest.
        if (state_ == State::Writing)
            used_ = 0;
    }
    close();
}

Result<void> File::close() {
    if (!is_open())
        return {};
    // A failure is kept for later rather than returned here, since the descriptor and the open
    // count must be released in any case.
    const bool flushed = flush_writes();
    Result<void> committed;
    if (commit_) {
        if (flushed && !error_)
            committed = commit();
        else
            committed = fault_ != DosError::None ? fault_ : DosError::WriteFault;
        // commit() clears `temp` itself, so this removes the temporary file when an earlier write
        // error kept commit() from being tried.
        if (!committed && !commit_->temp.empty())
            ::unlinkat(commit_->dir.get(), commit_->temp.c_str(), 0);
        commit_.reset();
    }
    bool closed = true;
    if (fd_ >= 0)
        closed = ::close(fd_) == 0;
    fd_ = -1;
    null_device_ = false;
    state_ = State::Idle;
    buffer_.clear();
    buffer_.shrink_to_fit();
    if (open_count_) {
        --*open_count_;
        open_count_.reset();
    }
    if (!committed)
        return committed;
    if (!flushed)
        return fault_ != DosError::None ? fault_ : DosError::WriteFault;
    if (!closed)
        return DosError::WriteFault;
    return {};
}

// The position as the caller sees it: with a block read from offset 512 and 10 bytes of it
// consumed, 522.
uint64_t File::tell() const {
    switch (state_) {
    case State::Reading: return base_ + next_;
    case State::Writing: return base_ + used_;
    case State::Idle: break;
    }
    return base_;
}

bool File::flush_writes() {
    if (state_ != State::Writing || used_ == 0)
        return true;
    const ssize_t put = write_host(buffer_.data(), used_, base_);
    const bool ok = put == ssize_t(used_);
    // Moves on even after a failure: the pending bytes are dropped and not tried again, and the
    // fault stays recorded.
    base_ += used_;
    used_ = 0;
    return ok;
}

Result<void> File::flush() {
    if (!is_open())
        return DosError::InvalidHandle;
    // The result is WriteFault whatever the cause; fault() tells the precise one.
    if (state_ == State::Writing && !flush_writes())
        return DosError::WriteFault;
    return {};
}

// Call only when the buffer is used up, for base_ skips all of it. A buffer size of 0 never gets
// here, as read() then goes straight to the file.
bool File::fill() {
    base_ += used_;
    used_ = next_ = 0;
    if (buffer_.size() < buffer_size_)
        buffer_.resize(buffer_size_);
    const ssize_t got = read_host(buffer_.data(), buffer_size_, base_);
    if (got < 0)
        return false;
    used_ = std::size_t(got);
    if (used_ == 0) {
        eof_ = true;
        return false;
    }
    return true;
}

std::size_t File::read(void* destination, std::size_t count) {
    if (!is_open() || !can_read_) {
        error_ = true;
        return 0;
    }
    if (null_device_) {
        // A request for no bytes does not meet the end.
        if (count > 0)
            eof_ = true;
        return 0;
    }
    if (state_ == State::Writing) {
        // Pending bytes go out first; flush_writes leaves base_ at the position where reading
        // starts.
        if (!flush_writes())
            return 0;
        state_ = State::Idle;
    }
    if (state_ == State::Idle) {
        state_ = State::Reading;
        used_ = next_ = 0;
    }
    auto* out = static_cast<uint8_t*>(destination);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t buffered = used_ - next_;
        if (buffered > 0) {
            const std::size_t take = std::min(buffered, count - done);
            std::memcpy(out + done, buffer_.data() + next_, take);
            next_ += take;
            done += take;
            continue;
        }
        const std::size_t wanted = count - done;
        // With 100 bytes buffered and 1000 wanted, the 100 are copied first and the other 900 come
        // here in one piece.
        if (wanted >= buffer_size_) {
            // Large reads skip the buffer, as a C stream's do.
            base_ += used_;
            used_ = next_ = 0;
            const ssize_t got = read_host(out + done, wanted, base_);
            if (got < 0)
                break;
            base_ += uint64_t(got);
            done += std::size_t(got);
            // Only a short read sets eof_: taking exactly the last bytes leaves it false until the
            // next read.
            if (std::size_t(got) < wanted) {
                eof_ = true;
                break;
            }
            continue;
        }
        if (!fill())
            break;
    }
    return done;
}

int File::get() {
    // Reading is entered only after read() has checked that it is allowed, so this short way needs
    // no check.
    if (state_ == State::Reading && next_ < used_)
        return buffer_[next_++];
    uint8_t byte = 0;
    return read(&byte, 1) == 1 ? byte : -1;
}

std::size_t File::write(const void* source, std::size_t count) {
    if (!is_open() || !can_write_) {
        error_ = true;
        return 0;
    }
    if (null_device_)
        return count;
    if (state_ == State::Reading) {
        // Writing starts after the last byte consumed, not after the block read ahead: with 10 of
        // 512 bytes used, at offset 10.
        base_ += next_;
        used_ = next_ = 0;
        state_ = State::Idle;
    }
    if (state_ == State::Idle) {
        state_ = State::Writing;
        used_ = 0;
        // The end is looked up on entering Writing; a seek or read in between leads here again, so
        // the next write is again at the end.
        if (append_)
            base_ = host_size(fd_);
    }
    const auto* in = static_cast<const uint8_t*>(source);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t wanted = count - done;
        // Going direct needs an empty buffer, or bytes would land out of order. With 100 pending
        // and 1000 to write, 412 fill the buffer, which is written out, and the other 588 go
        // direct.
        if (used_ == 0 && wanted >= buffer_size_) {
            const ssize_t put = write_host(in + done, wanted, base_);
            if (put < 0)
                break;
            base_ += uint64_t(put);
            done += std::size_t(put);
            if (std::size_t(put) < wanted)
                break;
            continue;
        }
        if (buffer_.size() < buffer_size_)
            buffer_.resize(buffer_size_);
        const std::size_t take = std::min(wanted, buffer_size_ - used_);
        std::memcpy(buffer_.data() + used_, in + done, take);
        used_ += take;
        done += take;
        if (used_ == buffer_size_ && !flush_writes())
            break;
    }
    return done;
}

Result<void> File::seek(int64_t offset, SeekFrom from) {
    if (!is_open())
        return DosError::InvalidHandle;
    if (null_device_) {
        eof_ = false;
        return {};
    }
    int64_t origin = 0;
    if (from == SeekFrom::Current)
        origin = int64_t(tell());
    if (from == SeekFrom::End) {
        // The host's size lacks the pending bytes until they are written.
        if (state_ == State::Writing && !flush_writes())
            return DosError::WriteFault;
        origin = int64_t(std::max(host_size(fd_), tell()));
    }
    const int64_t target = origin + offset;
    // Refused before eof_ or the position is touched.
    if (target < 0)
        return DosError::InvalidFunction;
    eof_ = false;
    // A target inside the block just moves next_, with no new read. For a block of 512 bytes at
    // 512 that is 512 to 1024; at 1024 the next read fetches more.
    if (state_ == State::Reading && uint64_t(target) >= base_ &&
        uint64_t(target) <= base_ + used_) {
        next_ = std::size_t(uint64_t(target) - base_);
        return {};
    }
    // Must precede the change of base_, which says where the pending bytes go.
    if (state_ == State::Writing && !flush_writes())
        return DosError::WriteFault;
    state_ = State::Idle;
    used_ = next_ = 0;
    base_ = uint64_t(target);
    return {};
}

Result<uint64_t> File::length() {
    if (!is_open())
        return DosError::InvalidHandle;
    if (null_device_)
        return uint64_t(0);
    if (state_ == State::Writing && !flush_writes())
        return DosError::WriteFault;
    return host_size(fd_);
}

void File::set_buffer_size(std::size_t bytes) {
    // A failure here is not returned; it shows in error() and fault().
    if (state_ == State::Writing)
        flush_writes();
    if (state_ == State::Reading) {
        // Drops what was read ahead but keeps the position, so the size can change in mid-file.
        base_ += next_;
        used_ = next_ = 0;
    }
    state_ = State::Idle;
    // With 0 every request counts as large and bypasses the buffer. Storage is allocated again
    // only when a smaller request needs it.
    buffer_size_ = bytes;
    buffer_.clear();
    buffer_.shrink_to_fit();
}

} // namespace pc::dos
