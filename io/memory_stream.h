#pragma once

// Streams over memory, for tests, the fuzzer and the benchmarks.

#include "io/stream.h"

#include <cstdint>
#include <span>
#include <vector>

namespace io {

// Reads a byte range that the caller keeps alive.
class MemoryInputStream final : public InputStream {
public:
    explicit MemoryInputStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

protected:
    std::size_t refill(uint8_t* buffer, std::size_t capacity) override;

private:
    std::span<const uint8_t> bytes_;
    std::size_t offset_ = 0;
};

// Collects what is written, seekable like a file: a write after a seek overwrites.
class MemoryOutputStream final : public OutputStream {
public:
    MemoryOutputStream() = default;
    ~MemoryOutputStream() override { flush(); }

    // Flushes and returns the bytes written so far.
    const std::vector<uint8_t>& bytes() {
        flush();
        return bytes_;
    }

protected:
    bool flush_bytes(const uint8_t* data, std::size_t count) override;
    bool seek_to(uint64_t offset) override;

private:
    std::vector<uint8_t> bytes_;
    std::size_t offset_ = 0;
};

} // namespace io
