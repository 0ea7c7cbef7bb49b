/*
 * Connects the tools to files and standard streams: opening and closing by name, reading input
 * whole, and moving blocks for the buffered streams. Whole input is mapped into memory where that
 * works and read into a vector otherwise, and callers see the same bytes either way. Failures come
 * back as false or a short count.
 */
#include "tools/ilbm/host_stream.h"

#include <algorithm>

#include <sys/mman.h>
#include <sys/stat.h>

namespace tools::ilbm {

HostFile::HostFile(const std::string& name, const char* mode, std::FILE* standard) {
    if (name == "-") {
        file_ = standard;
    } else {
        file_ = std::fopen(name.c_str(), mode);
        owned_ = true;
    }
}

bool HostFile::finish() {
    // With no file open, or on a second call, there is nothing left to do and the result is true.
    // A standard stream is only flushed, since this object did not open it.
    if (!file_)
        return true;
    bool ok = owned_ ? std::fclose(file_) == 0 : std::fflush(file_) == 0;
    file_ = nullptr;
    return ok;
}

bool take_operands(const std::vector<std::string>& names, std::string& input, std::string& output) {
    if (names.size() > 2)
        return false;
    input = names.size() > 0 ? names[0] : "-";
    output = names.size() > 1 ? names[1] : "-";
    return true;
}

bool read_whole_file(std::FILE* file, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    struct stat status {};
    std::size_t expected = 0;
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        expected = static_cast<std::size_t>(status.st_size);
    }
    // One read of the whole regular file; then growth in doubling steps for whatever else
    // comes (a pipe, or a file that grew).
    std::size_t used = 0;
    // The extra byte makes the first read of a regular file come up short, which ends the loop:
    // 100000 bytes read into 100001. An exact fit would double the buffer just to find the end.
    bytes.resize(std::max<std::size_t>(expected + 1, 65536));
    for (;;) {
        const std::size_t got = std::fread(bytes.data() + used, 1, bytes.size() - used, file);
        used += got;
        if (used < bytes.size()) {
            break;
        }
        bytes.resize(bytes.size() * 2);
    }
    bytes.resize(used);
    return std::ferror(file) == 0;
}

InputBytes::~InputBytes() {
    if (mapped_ != nullptr) {
        munmap(mapped_, mapped_size_);
    }
}

bool InputBytes::load(std::FILE* file) {
    struct stat status {};
    const int fd = fileno(file);
    const off_t at = ftello(file);
    // The mapping starts at the file's first byte, so a stream already read from takes the other
    // way, as do pipes and empty files, since mmap refuses a length of 0.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && at == 0 && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        // Read ahead in one go: the whole file is wanted, and in order.
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            mapped_ = p;
            mapped_size_ = size;
            bytes_ = {static_cast<const std::uint8_t*>(p), size};
            return true;
        }
    }
    if (!read_whole_file(file, read_)) {
        return false;
    }
    // bytes_ refers to read_ or to the mapping, so it is good only while this object lives.
    bytes_ = read_;
    return true;
}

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
