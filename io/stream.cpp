/*
 * Moves bytes between callers and the refill, flush and seek hooks through one fixed buffer per
 * stream. On input, next_ to end_ is the unread part; the header's inline paths serve from it and
 * come here when it runs short. On output, the bytes before next_ wait for flush(), and base_ is
 * the stream offset of the buffer's first byte. An output failure is lasting: once failed_ is set,
 * neither output hook is called again.
 */
#include "io/stream.h"

#include <algorithm>
#include <cstring>

namespace io {

bool InputStream::fill() {
    // peek() may have met the end already, and the hook must not be asked again after that.
    const std::size_t got = exhausted_ ? 0 : refill(buffer_.data(), buffer_.size());
    next_ = buffer_.data();
    end_ = buffer_.data() + std::min(got, buffer_.size());
    if (got == 0) {
        exhausted_ = true;
        at_end_ = true;
        return false;
    }
    return true;
}

int InputStream::refill_and_get() {
    if (!fill()) {
        return -1;
    }
    return *next_++;
}

std::size_t InputStream::read_across(uint8_t* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // Refilling only an empty buffer keeps unread bytes from being overwritten. The loop is
        // needed because a hook may deliver less than was asked.
        if (next_ == end_ && !fill()) {
            break;
        }
        const std::size_t take = std::min(count - done, static_cast<std::size_t>(end_ - next_));
        std::memcpy(destination + done, next_, take);
        next_ += take;
        done += take;
    }
    return done;
}

uint64_t InputStream::skip_across(uint64_t count) {
    uint64_t done = 0;
    while (done < count) {
        if (next_ == end_ && !fill()) {
            break;
        }
        const uint64_t available = static_cast<uint64_t>(end_ - next_);
        const uint64_t take = std::min(count - done, available);
        next_ += take;
        done += take;
    }
    return done;
}

std::size_t InputStream::peek(uint8_t* destination, std::size_t count) {
    count = std::min(count, kPeekLimit);
    std::size_t available = static_cast<std::size_t>(end_ - next_);
    if (available < count && !exhausted_) {
        // Move the rest to the front so the refill can append behind it.
        std::memmove(buffer_.data(), next_, available);
        next_ = buffer_.data();
        end_ = buffer_.data() + available;
        while (available < count) {
            const std::size_t got = refill(buffer_.data() + available, buffer_.size() - available);
            if (got == 0) {
                // The bytes already buffered are still to be read, so the end is not yet met.
                exhausted_ = true;
                // at_end_ stays false here; fill() sets it once a read needs more than these
                // bytes.
                break;
            }
            available += std::min(got, buffer_.size() - available);
            end_ = buffer_.data() + available;
        }
    }
    const std::size_t take = std::min(count, available);
    std::memcpy(destination, next_, take);
    return take;
}

void OutputStream::write(const uint8_t* source, std::size_t count) {
    while (count > 0) {
        if (next_ == buffer_.end()) {
            flush();
        }
        const std::size_t take = std::min(count, static_cast<std::size_t>(buffer_.end() - next_));
        std::memcpy(next_, source, take);
        next_ += take;
        source += take;
        count -= take;
    }
}

bool OutputStream::flush() {
    const std::size_t count = static_cast<std::size_t>(next_ - buffer_.data());
    if (count > 0) {
        if (!failed_ && !flush_bytes(buffer_.data(), count)) {
            failed_ = true;
        }
        // Done even after a failure: the buffer is emptied, so put() and write() find room again
        // and position() keeps counting.
        base_ += count;
        next_ = buffer_.data();
    }
    return !failed_;
}

bool OutputStream::seek(uint64_t offset) {
    // The buffered bytes belong at the old position, so they must go out before the move.
    flush();
    if (!failed_ && !seek_to(offset)) {
        failed_ = true;
    }
    base_ = offset;
    return !failed_;
}

} // namespace io
