#pragma once

// `vorlinde DIR` and `vorlinde FILE`: the host directory is mounted read-only as \PICTURE
// of a drive of its own, whose root is an empty private directory made for the run, and the
// viewer is led into Show Picture on it by the keys a user would press.

#include "host/mount_root.h"
#include "pc/dos/config.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pc {
class Pc;
}

namespace host {

class PictureMount {
public:
    // Pre: `target` names an existing directory or regular file. `taken` are the letters
    // already mapped; the drive is the first free one from P: on. The roots that ended runs
    // left behind are removed first.
    static std::optional<PictureMount> make(const std::filesystem::path& target,
                                            const std::vector<char>& taken, std::string& error);
    const pc::dos::DriveMapping& mapping() const { return mapping_; }
    char letter() const { return mapping_.letter; }
    // The DOS name of the file in \PICTURE, as the PC's DOS gives it; empty for a directory.
    std::string picture_name(pc::Pc& pc) const;

private:
    explicit PictureMount(MountRoot root) : root_(std::move(root)) {}

    MountRoot root_;
    pc::dos::DriveMapping mapping_;
    std::optional<std::filesystem::path> file_;
};

} // namespace host
