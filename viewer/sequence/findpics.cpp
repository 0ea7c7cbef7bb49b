/*
 * Turns a picture directory into a sorted, bounded list of file names held in the PC's far heap.
 * The DOS listing is filtered by a stat of each entry, sorted and cut in ordinary strings, and
 * only then copied into far blocks. The caller's old list survives until that copying starts.
 */
#include "viewer/sequence/findpics.h"

#include "kit/kit.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"
#include "viewer/sequence/sequence.h"

#include <algorithm>
#include <cstring>

namespace viewer {

namespace {

// Normal, read-only, hidden and system files, and directories.
constexpr uint8_t kAllEntries = pc::dos::attr::read_only | pc::dos::attr::hidden |
                                pc::dos::attr::system | pc::dos::attr::directory;

// The directory and a name in it. Nothing is put between them after a drive's colon or a
// separator, so the pattern and each file's path name the same directory.
std::string join(const std::string& dir, std::string_view name) {
    // "C:" and "*.*" give "C:*.*", while "C:\PICS" gives "C:\PICS\*.*". An empty directory gives
    // the bare name.
    std::string out = dir;
    if (!out.empty() && out.back() != ':' && out.back() != '\\' && out.back() != '/')
        out.push_back('\\');
    out.append(name);
    return out;
}

bool unsigned_less(const std::string& a, const std::string& b) {
    // Plain char may be signed, which would sort names with bytes from 80h up ahead of the ASCII
    // ones.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return uint8_t(x) < uint8_t(y); });
}

} // namespace

std::string PictureNames::name(int index) const {
    auto bytes = names_[std::size_t(index)].bytes();
    auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    return std::string(bytes.begin(), end);
}

int16_t find_pictures(kit::Kit& kit, SequenceRecord& record, PictureNames& names) {
    pc::dos::Dos& dos = kit.pc().dos();
    std::string dir = field_text(record.image_path);
    auto entries = dos.list(join(dir, "*.*"), kAllEntries);
    if (!entries || entries->empty()) {
        kit.error_box("Could not find picture directory.");
        return 0;
    }
    std::vector<std::string> found;
    for (const auto& entry : *entries) {
        auto status = dos.stat(join(dir, entry.name));
        // The regular-file bit of the mode; directories lack it, and an entry whose stat fails is
        // left out.
        if (status && (status->mode() & 0x8000) != 0)
            found.push_back(entry.name);
    }
    if (found.empty())
        return 0;
    std::sort(found.begin(), found.end(), unsigned_less);
    if (found.size() > std::size_t(PictureNames::kMaxNames))
        found.resize(std::size_t(PictureNames::kMaxNames));

    // Releases the old blocks before new ones are requested, so their room can be used again.
    names.clear();
    for (const std::string& name : found) {
        pc::FarBlock copy = kit.pc().heap().allocate(uint32_t(name.size() + 1));
        if (!copy)
            break;
        auto bytes = copy.bytes();
        std::memcpy(bytes.data(), name.data(), name.size());
        // name() reads up to this NUL, which the extra byte in the allocation is for.
        bytes[name.size()] = 0;
        names.names_.push_back(std::move(copy));
    }
    if (names.empty())
        return 0;
    // At most 254, so the cast cannot overflow.
    record.picture_count = int16_t(names.count());
    return int16_t(names.count());
}

} // namespace viewer
