/*
 * Translates keys for the paste form without touching the kit: one function maps a single key, the
 * other builds a list.
 */
#include "pc/keycodes.h"
#include "viewer/paste/form.h"

namespace viewer {

uint16_t paste_key_map(uint16_t key) {
    return key == pc::key::kF10 ? pc::key::kCtrlEnter : key;
}

std::vector<uint16_t> resolution_keys(std::string_view text, bool entered_backward) {
    std::vector<uint16_t> keys{pc::key::kHome};
    for (char c : text)
        keys.push_back(pc::key_for_char(uint8_t(c)));
    // Erasing after the text removes what a longer old entry left behind the cursor.
    keys.push_back(pc::ctrl_key('U'));
    keys.push_back(entered_backward ? pc::key::kShiftTab : pc::key::kTab);
    return keys;
}

} // namespace viewer
