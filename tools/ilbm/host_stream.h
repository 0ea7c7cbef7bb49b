#pragma once

// The picture streams over host files (stdio), for the converters.

#include "viewer/image/stream.h"

#include <cstdio>

namespace tools::ilbm {

// Reads a FILE* that the caller opened and closes.
class FileInputStream final : public viewer::image::InputStream {
public:
    explicit FileInputStream(std::FILE* file) : file_(file) {}

protected:
    std::size_t refill(std::uint8_t* buffer, std::size_t capacity) override;

private:
    std::FILE* file_;
};

// Writes a FILE* that the caller opened and closes; seeking needs a regular file.
class FileOutputStream final : public viewer::image::OutputStream {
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
