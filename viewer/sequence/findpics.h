#pragma once

// The listing of a sequence's picture directory: every regular file in it is a picture.

#include "pc/heap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {
class Kit;
}

namespace viewer {

struct SequenceRecord;

// The names of a sequence's pictures, sorted, each a copy in the PC's far heap (as the
// program's own buffers are), released with the list.
class PictureNames {
public:
    // The caller's list has 255 slots: at most 254 names and the end mark.
    static constexpr int kSlots = 255;
    static constexpr int kMaxNames = kSlots - 1;

    int count() const { return int(names_.size()); }
    bool empty() const { return names_.empty(); }
    // The 8.3 name as DOS reported it. Pre: 0 <= index < count().
    std::string name(int index) const;
    // Where the copy lies in conventional memory. Pre: 0 <= index < count().
    const pc::FarBlock& block(int index) const { return names_[std::size_t(index)]; }
    void clear() { names_.clear(); }

private:
    friend int16_t find_pictures(kit::Kit& kit, SequenceRecord& record, PictureNames& names);
    std::vector<pc::FarBlock> names_;
};

// Lists the regular files of the record's `image_path` (hidden, system and read-only ones
// too; "." and ".." and subdirectories not), sorted by their bytes taken as unsigned. The
// first 254 of that order are kept; a name the far heap has no room for ends the list.
// The number of names; when above 0, also stored in `picture_count`. A directory that
// cannot be listed is shown in the kit's error box (result 0, the list untouched).
int16_t find_pictures(kit::Kit& kit, SequenceRecord& record, PictureNames& names);

} // namespace viewer
