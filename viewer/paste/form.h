#pragma once

// The paste form: the fields of PasteFields in a window titled " Image Pasting ", F10 for
// finishing, and a pick list of the resolutions each time the cursor enters that field.

#include "viewer/paste/paste.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {
class Pc;
}
namespace kit {
class Kit;
class Form;
} // namespace kit

namespace viewer {

// What Paste Image keeps for the whole run: the form's texts (empty at start) and the
// settings, whose target size stays while the resolution text matches nothing.
struct PasteState {
    PasteFields fields;
    PasteSettings settings;
};

// Everything the paste form works with, owned by the running program.
struct PasteContext {
    pc::Pc& pc;
    kit::Kit& kit;
    PasteState& state;
};

// Paste Image: the form, shown again after each refusal with the texts as typed, until a
// picture is written or the user leaves with Esc.
void run_paste_form(PasteContext& c);

// The form's key function: the next key through the kit, F10 as Ctrl+Enter.
uint16_t paste_key_filter(kit::Kit& kit);

// The resolution field's entry hook: the pick list of the resolutions; the one chosen is
// typed into the field and the cursor moves on the way it came. Esc leaves the field to
// typing.
void resolution_picker(PasteContext& c, kit::Form& form);

// The form field tag of the resolution field.
inline constexpr int kResolutionTag = 17;

// The form's key mapping: F10 finishes as Ctrl+Enter does; every other key is itself.
uint16_t paste_key_map(uint16_t key);

// The keys that put `text` into the field being edited, as if typed: Home, the characters,
// Ctrl+U (erase to the end), then Shift+Tab when the field was entered backwards, else Tab.
std::vector<uint16_t> resolution_keys(std::string_view text, bool entered_backward);

} // namespace viewer
