#pragma once

// What the fuzz targets' seed makers share: writing one seed file.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzz {

// False when the file cannot be written whole.
inline bool save_seed(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace fuzz
