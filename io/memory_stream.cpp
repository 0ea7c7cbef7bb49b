#include "io/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace io {

std::size_t MemoryInputStream::refill(uint8_t* buffer, std::size_t capacity) {
    const std::size_t take = std::min(capacity, bytes_.size() - offset_);
    if (take > 0) {
        std::memcpy(buffer, bytes_.data() + offset_, take);
    }
    offset_ += take;
    return take;
}

bool MemoryOutputStream::flush_bytes(const uint8_t* data, std::size_t count) {
    if (bytes_.size() < offset_ + count) {
        bytes_.resize(offset_ + count);
    }
    std::memcpy(bytes_.data() + offset_, data, count);
    offset_ += count;
    return true;
}

bool MemoryOutputStream::seek_to(uint64_t offset) {
    // Like a file: seeking past the end and writing leaves zeros in between.
    offset_ = static_cast<std::size_t>(offset);
    return true;
}

} // namespace io
