/*
 * Sets up a read-only drive that shows one host directory under kMountName. make() picks the
 * letter, clears old roots, makes a new one and fills in the mapping; for a file target it also
 * keeps the file's path, which picture_name() later turns into a DOS name.
 */
#include "host/picture_mount.h"

#include "pc/dos/dos.h"
#include "pc/pc.h"

#include <algorithm>

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMountName = "PICTURE";

} // namespace

std::optional<PictureMount> PictureMount::make(const fs::path& target,
                                               const std::vector<char>& taken, std::string& error) {
    char letter = 0;
    // A letter of 0 means none found yet and also ends the loop at the first free one: with P and
    // Q taken, R is chosen.
    for (char c = 'P'; c <= 'Z' && !letter; ++c) {
        if (std::find(taken.begin(), taken.end(), c) == taken.end())
            letter = c;
    }
    if (!letter) {
        error = "no drive letter from P: to Z: is free for " + target.string();
        return std::nullopt;
    }
    std::error_code ec;
    const bool is_file = fs::is_regular_file(target, ec);
    const fs::path dir = fs::absolute(is_file ? target.parent_path() : target, ec);
    const fs::path base = mount_root_base();
    remove_ended_roots(base, kMountName);
    std::optional<MountRoot> root = MountRoot::make(base, kMountName, error);
    if (!root)
        return std::nullopt;
    PictureMount out(std::move(*root));
    out.mapping_.letter = letter;
    // The path has to come from out.root_, since `root` has been moved from.
    out.mapping_.disks = {out.root_.path()};
    out.mapping_.read_only = true;
    out.mapping_.mount = pc::dos::DriveMapping::Mount{kMountName, dir};
    if (is_file)
        out.file_ = fs::absolute(target, ec);
    return out;
}

std::string PictureMount::picture_name(pc::Pc& pc) const {
    if (!file_)
        return {};
    std::optional<std::string> name = pc.dos().dos_path_of(*file_);
    if (!name)
        return {};
    // Keeps what follows the last backslash. With no backslash, npos + 1 is 0 and the whole name
    // is returned.
    return name->substr(name->find_last_of('\\') + 1);
}

} // namespace host
