#include "host/terminal/indexed_picture.h"

#include <array>
#include <cstddef>

namespace host::terminal {

namespace {

constexpr uint32_t kEmpty = 0xFFFFFFFF;
constexpr int kSlotBits = 10; // four times kMaxColours: short probe chains

uint32_t slot_of(uint32_t key) {
    return (key * 2654435761u) >> (32 - kSlotBits);
}

uint8_t nearest_of(const std::vector<pc::Rgb>& colours, uint32_t key) {
    int r = int(key >> 16), g = int((key >> 8) & 0xFF), b = int(key & 0xFF);
    int best = 0;
    int best_d = 1 << 30;
    for (size_t i = 0; i < colours.size(); ++i) {
        int dr = r - colours[i].r, dg = g - colours[i].g, db = b - colours[i].b;
        int d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
            best_d = d;
            best = int(i);
        }
    }
    return uint8_t(best);
}

} // namespace

bool index_picture(const pc::PixelFrame& frame, IndexedPicture& out) {
    const size_t count = size_t(frame.width) * size_t(frame.height);
    out.width = frame.width;
    out.height = frame.height;
    out.pixels.resize(count);
    out.colours.clear();
    // Open addressing from colour to number; colours past the limit are kept as their
    // nearest, so a picture of many colours costs one search per new colour.
    std::array<uint32_t, 1u << kSlotBits> keys;
    std::array<uint8_t, 1u << kSlotBits> values{};
    keys.fill(kEmpty);
    size_t used_slots = 0;
    bool complete = true;
    uint32_t last_key = kEmpty;
    uint8_t last = 0;
    const uint8_t* src = frame.rgba.data();
    uint8_t* dst = out.pixels.data();
    for (size_t i = 0; i < count; ++i, src += 4) {
        uint32_t key = uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
        if (key != last_key) {
            uint32_t s = slot_of(key);
            while (keys[s] != kEmpty && keys[s] != key)
                s = (s + 1) & ((1u << kSlotBits) - 1);
            if (keys[s] == key) {
                last = values[s];
            } else if (out.colours.size() < size_t(IndexedPicture::kMaxColours)) {
                last = uint8_t(out.colours.size());
                out.colours.push_back({src[0], src[1], src[2]});
                keys[s] = key;
                values[s] = last;
                ++used_slots;
            } else {
                complete = false;
                last = nearest_of(out.colours, key);
                // Remembered while the table has room; otherwise searched again.
                if (used_slots < keys.size() * 3 / 4) {
                    keys[s] = key;
                    values[s] = last;
                    ++used_slots;
                }
            }
            last_key = key;
        }
        dst[i] = last;
    }
    return complete;
}

} // namespace host::terminal
