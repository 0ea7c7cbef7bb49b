#include "tools/ilbm/host_stream.h"

namespace tools::ilbm {

std::size_t FileInputStream::refill(std::uint8_t* buffer, std::size_t capacity) {
    return std::fread(buffer, 1, capacity, file_);
}

bool FileOutputStream::flush_bytes(const std::uint8_t* data, std::size_t count) {
    return std::fwrite(data, 1, count, file_) == count;
}

bool FileOutputStream::seek_to(std::uint64_t offset) {
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

} // namespace tools::ilbm
