#pragma once

#include "pc/dos/config.h"

#include <filesystem>
#include <optional>

namespace pc::dos {

// DOS: drives, paths, directories, files and the environment.
class Dos {
public:
    explicit Dos(const DosConfig& config) : config_(config) {}

    std::optional<char> first_floppy() const { return std::nullopt; }
    bool next_disk(char) { return false; }
    std::optional<std::filesystem::path> host_path_of_current_directory() const {
        return std::nullopt;
    }

private:
    DosConfig config_;
};

} // namespace pc::dos
