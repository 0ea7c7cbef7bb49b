#pragma once

// A host file with a bad sector: while a BadSector lives, reads of the file that start in
// its 512 bytes from `offset` fail with EIO, as a damaged disk's do, and a read that reaches
// it stops short of it. The PC's DOS reads host files with pread, which this test program
// provides for it.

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

} // namespace test
