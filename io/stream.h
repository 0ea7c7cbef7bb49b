#pragma once

// Buffered byte streams for every reader and writer of a file format. A reader or writer sees
// only these two classes; what lies behind them (a DOS file on the PC, a host file, memory) is
// a refill hook for input and a flush and seek hook for output.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace io {

inline constexpr std::size_t kStreamBufferSize = 16384;

class InputStream {
public:
    InputStream() = default;
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    virtual ~InputStream() = default;

    // The next byte, or -1 at the end of the stream. Inline so that byte-at-a-time reading
    // costs a compare and a load while the buffer holds data.
    int get() { return next_ != end_ ? *next_++ : refill_and_get(); }

    // Copies up to `count` bytes into `destination`; returns how many there were.
    std::size_t read(uint8_t* destination, std::size_t count) {
        if (static_cast<std::size_t>(end_ - next_) >= count) {
            std::memcpy(destination, next_, count);
            next_ += count;
            return count;
        }
        return read_across(destination, count);
    }

    // Drops up to `count` bytes; returns how many there were.
    uint64_t skip(uint64_t count) {
        if (static_cast<uint64_t>(end_ - next_) >= count) {
            next_ += count;
            return count;
        }
        return skip_across(count);
    }

    // Copies up to `count` (at most kPeekLimit) next bytes without consuming them; returns how
    // many there were.
    static constexpr std::size_t kPeekLimit = 16;
    std::size_t peek(uint8_t* destination, std::size_t count);

    // True once a read has found the end of the stream.
    bool at_end() const { return at_end_; }

protected:
    // Refill hook: store up to `capacity` next bytes at `buffer` and return how many; 0 means
    // the stream has ended (or failed), and the hook is not asked again.
    virtual std::size_t refill(uint8_t* buffer, std::size_t capacity) = 0;

private:
    int refill_and_get();
    std::size_t read_across(uint8_t* destination, std::size_t count);
    uint64_t skip_across(uint64_t count);
    // Pre: the buffer is used up. Returns false at the end of the stream.
    bool fill();

    std::array<uint8_t, kStreamBufferSize> buffer_{};
    const uint8_t* next_ = buffer_.data();
    const uint8_t* end_ = buffer_.data();
    bool exhausted_ = false; // the refill hook has reported the end
    bool at_end_ = false;    // a read has met the end
};

class OutputStream {
public:
    OutputStream() = default;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    // Derived classes call flush() in their own destructor; the base cannot reach the hook.
    virtual ~OutputStream() = default;

    void put(uint8_t byte) {
        if (next_ == buffer_.end()) {
            flush();
        }
        *next_++ = byte;
    }
    void write(const uint8_t* source, std::size_t count);

    // Byte offset of the next byte written, counted from the start of the stream.
    uint64_t position() const { return base_ + static_cast<uint64_t>(next_ - buffer_.data()); }
    // Flushes, then moves to `offset`. Returns false (and marks the stream failed) when the
    // stream cannot seek.
    bool seek(uint64_t offset);
    // Hands the buffered bytes to the flush hook. Returns false once any flush or seek failed.
    bool flush();
    bool failed() const { return failed_; }

protected:
    // Flush hook: write `count` bytes at the current position; false on failure.
    virtual bool flush_bytes(const uint8_t* data, std::size_t count) = 0;
    // Seek hook: make `offset` the current position; false when that is not possible.
    virtual bool seek_to(uint64_t offset) = 0;

private:
    std::array<uint8_t, kStreamBufferSize> buffer_{};
    uint8_t* next_ = buffer_.data();
    uint64_t base_ = 0;
    bool failed_ = false;
};

} // namespace io
