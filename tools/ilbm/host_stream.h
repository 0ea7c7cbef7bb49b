#pragma once

// The picture streams over host files (stdio), for the converters.

#include "io/stream.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace tools::ilbm {

// A file named on a converter's command line; "-" is standard input or output, which is
// flushed but never closed. Closed when it goes away.
class HostFile {
public:
    static HostFile open_input(const std::string& name) { return HostFile(name, "rb", stdin); }
    static HostFile open_output(const std::string& name) { return HostFile(name, "wb", stdout); }
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    HostFile(HostFile&& other) noexcept : file_(other.file_), owned_(other.owned_) {
        other.file_ = nullptr;
    }
    ~HostFile() { finish(); }

    explicit operator bool() const { return file_ != nullptr; }
    std::FILE* get() const { return file_; }
    // Flushes, and closes a named file. False when that failed.
    bool finish();

private:
    HostFile(const std::string& name, const char* mode, std::FILE* standard);

    std::FILE* file_ = nullptr;
    bool owned_ = false;
};

// The converters' operands: INPUT and OUTPUT, each "-" when not given. False when there
// are more than two.
bool take_operands(const std::vector<std::string>& names, std::string& input, std::string& output);

// Every byte of `file` from where it stands, grown as the bytes arrive (a pipe has no size).
// False when reading failed.
bool read_whole_file(std::FILE* file, std::vector<std::uint8_t>& bytes);

// The whole of an input file: a regular file mapped into memory (nothing copied), anything else
// (a pipe, a terminal) read to its end. Unmapped when it goes away.
class InputBytes {
public:
    InputBytes() = default;
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;
    ~InputBytes();
    // False when the file could not be read.
    bool load(std::FILE* file);
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
    void* mapped_ = nullptr;
    std::size_t mapped_size_ = 0;
    std::vector<std::uint8_t> read_;
};

// Reads a FILE* that the caller opened and closes.
class FileInputStream final : public io::InputStream {
public:
    explicit FileInputStream(std::FILE* file) : file_(file) {}

protected:
    std::size_t refill(std::uint8_t* buffer, std::size_t capacity) override;

private:
    std::FILE* file_;
};

// Writes a FILE* that the caller opened and closes; seeking needs a regular file.
class FileOutputStream final : public io::OutputStream {
public:
    explicit FileOutputStream(std::FILE* file) : file_(file) {}
    ~FileOutputStream() override { flush(); }

protected:
    bool flush_bytes(const std::uint8_t* data, std::size_t count) override;
    bool seek_to(std::uint64_t offset) override;

private:
    std::FILE* file_;
};

} // namespace tools::ilbm
