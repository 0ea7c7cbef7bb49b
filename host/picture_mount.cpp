#include "host/picture_mount.h"

#include "pc/dos/dos.h"
#include "pc/keycodes.h"
#include "pc/pc.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMountName = "PICTURE";

// A private directory for the drive's root: in the user's runtime directory where there is
// one, else the temporary directory; mkdtemp makes it with mode 0700 and a fresh name.
std::optional<fs::path> private_directory(std::string& error) {
    fs::path base = fs::temp_directory_path();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        base = runtime;
    std::string pattern = (base / "vorlinde-mount-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "cannot make a directory in " + base.string() + " for the picture drive";
        return std::nullopt;
    }
    return fs::path(pattern);
}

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
    auto root = private_directory(error);
    if (!root)
        return std::nullopt;
    PictureMount out;
    out.root_ = *root;
    if (!fs::create_directory(out.root_ / kMountName, ec)) {
        error = "cannot make " + (out.root_ / kMountName).string() + ": " + ec.message();
        return std::nullopt;
    }
    out.mapping_.letter = letter;
    out.mapping_.disks = {out.root_};
    out.mapping_.read_only = true;
    out.mapping_.mount = pc::dos::DriveMapping::Mount{kMountName, dir};
    if (is_file)
        out.file_ = fs::absolute(target, ec);
    return out;
}

PictureMount::PictureMount(PictureMount&& other) noexcept
    : mapping_(std::move(other.mapping_)), root_(std::move(other.root_)),
      file_(std::move(other.file_)) {
    other.root_.clear();
}

PictureMount::~PictureMount() {
    if (root_.empty())
        return;
    // Only what this run made, and only while it is empty: never the user's pictures.
    std::error_code ec;
    fs::remove(root_ / kMountName, ec);
    fs::remove(root_, ec);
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
