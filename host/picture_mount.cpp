#include "host/picture_mount.h"

#include "pc/dos/dos.h"
#include "pc/keycodes.h"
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
    out.mapping_.disks = {out.root_.path()};
    out.mapping_.read_only = true;
    out.mapping_.mount = pc::dos::DriveMapping::Mount{kMountName, dir};
    if (is_file)
        out.file_ = fs::absolute(target, ec);
    return out;
}

std::vector<uint16_t> PictureMount::start_keys(pc::Pc& pc) const {
    std::vector<uint16_t> keys{pc::key_for_char('S')};
    if (!file_)
        return keys;
    pc::dos::Dos& dos = pc.dos();
    std::optional<std::string> name = dos.dos_path_of(*file_);
    const std::string dir = std::string{letter(), ':', '\\'} + kMountName;
    auto listed = dos.list(dir + "\\*.*", pc::dos::attr::directory);
    if (!name || !listed)
        return keys;
    name = name->substr(name->find_last_of('\\') + 1);
    // The list as Show Picture draws it: the way up, the directories, then the files,
    // each group in name order.
    std::vector<std::string> directories, files;
    for (const pc::dos::DirEntry& e : *listed) {
        if (!(e.attributes & pc::dos::attr::directory))
            files.push_back(e.name);
        else if (e.name != "." && e.name != "..")
            directories.push_back(e.name);
    }
    std::sort(files.begin(), files.end());
    auto at = std::find(files.begin(), files.end(), *name);
    if (at == files.end())
        return keys;
    const std::size_t downs = 1 + directories.size() + std::size_t(at - files.begin());
    keys.insert(keys.end(), downs, pc::key::kDown);
    keys.push_back(pc::key::kEnter);
    return keys;
}

} // namespace host
