#pragma once

// A host file with a bad sector: while a BadSector lives, reads of the file that start in
// its 512 bytes from `offset` fail with EIO, as a damaged disk's do, and a read that reaches
// it stops short of it. The PC's DOS reads host files with pread, which this test program
// provides for it; BadWrites does the same for pwrite.

#include <cstdint>
#include <filesystem>

namespace test {

class BadSector {
public:
    static constexpr uint64_t kBytes = 512;

    BadSector(const std::filesystem::path& file, uint64_t offset);
    ~BadSector();
    BadSector(const BadSector&) = delete;
    BadSector& operator=(const BadSector&) = delete;

    // How many reads have met it.
    int faults() const;
};

// A disk that cannot be written in one host directory: while a BadWrites lives, every
// write to a file there (one still without a name among them) fails with EIO.
class BadWrites {
public:
    explicit BadWrites(const std::filesystem::path& directory);
    ~BadWrites();
    BadWrites(const BadWrites&) = delete;
    BadWrites& operator=(const BadWrites&) = delete;

    // How many writes have failed.
    int faults() const;
};

} // namespace test
