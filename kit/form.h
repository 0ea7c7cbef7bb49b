#pragma once

#include "kit/form_picture.h"
#include "kit/mouse.h"
#include "kit/types.h"
#include "kit/window.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

class Kit;
class Form;

// Bits of an entry field's flags word.
namespace field_flag {
constexpr uint16_t kTrimLeading = 0x0200;  // leading blanks go when the cursor leaves the field
constexpr uint16_t kTrimTrailing = 0x0800; // trailing blanks go when the text is handed back
constexpr uint16_t kRequired = 0x2000;     // the form cannot finish while the field is blank
} // namespace field_flag

// What a field shows when the form starts.
enum class StartMode : uint8_t {
    Blank = 0,   // nothing
    Show = 1,    // its buffer's text
    Replace = 2, // its buffer's text, replaced by the first character typed at the first
                 // position before any other key
};

// How the cursor came into a field: Tab, Enter, Down or the start are forward; Shift+Tab
// and Up backward.
enum class EntryDirection : uint8_t { Forward, Backward };

enum class FormOptions : uint8_t {
    None = 0,
    InsertMode = 1, // each field is entered in insert mode (else overwrite)
    UpDownMove = 2, // Up and Down go to the nearest field above or below
};
constexpr FormOptions operator|(FormOptions a, FormOptions b) {
    return FormOptions(uint8_t(a) | uint8_t(b));
}
constexpr bool has(FormOptions set, FormOptions option) {
    return (uint8_t(set) & uint8_t(option)) != 0;
}

struct FormField {
    // Interior row and column of the form's window.
    int row = 0;
    int column = 0;
    // The caller's text. It is read when the form starts and written only when the form
    // is finished and the field's text differs from what the field started with.
    std::string* text = nullptr;
    // One picture character per position; the field is as wide as its picture.
    std::string picture{};
    uint16_t flags = 0; // field_flag bits
    int tag = 0;
    StartMode start = StartMode::Blank;
    // Given the field's text: 0 when it is valid; n >= 1 refuses it and puts the cursor at
    // position n - 1. Asked when the cursor leaves the field and when the form finishes.
    std::function<int(std::string_view)> validate{};
    // Run each time the cursor enters the field, after it is drawn as the one edited. It
    // may stuff keys into the kit's buffer: the field reads them as typed keys.
    std::function<void(Form&)> on_entry{};
    // The help category while the field is edited; 0 lets help fall back to the one saved.
    uint16_t help_category = 0;
};

// An entry form in the window that is active when it begins. Begin with the number of
// fields and the two attributes, add the fields, run:
//
//     std::string name = "ABC";
//     Form form(kit, 1, 0x31, 0x71);
//     form.set_options(FormOptions::InsertMode | FormOptions::UpDownMove);
//     form.add({.row = 1, .column = 11, .text = &name, .picture = "XXXXXXXX",
//               .flags = field_flag::kRequired, .tag = 1, .start = StartMode::Show});
//     if (form.run(1) == 1) ... // name holds what was typed
//
// Keys: printable characters as the picture allows (typing past the end, or into a full
// field in insert mode, beeps); Left, Right, Home, End, Backspace, Del, Ctrl+U (erase to
// the end), Ins (insert or overwrite); Tab, Enter, Shift+Tab to the next or previous field
// (round at the ends), Up and Down with UpDownMove; Ctrl+Enter, or Enter in the last
// field, finishes; Esc leaves with the caller's texts untouched.
class Form {
public:
    Form(Kit& kit, int field_count, uint8_t field_attr, uint8_t edit_attr);

    void set_options(FormOptions options) { options_ = options; }
    // False (and nothing added) when the form already holds the number it began with, or
    // the field has no text or an empty picture.
    bool add(FormField field);
    // Where the form's keys come from; the kit's get_key when not set.
    void set_key_function(std::function<uint16_t()> next_key) { next_key_ = std::move(next_key); }

    // Runs from the first field tagged `start_tag` (the first field when none is). 1 when
    // finished, each changed text copied back; -1 when left with Esc (kit error 1) or when
    // there is nothing to run. Sets the kit's last error.
    int run(int start_tag);
    // The key that ended the last run (Ctrl+Enter, Enter or Esc), as the key function gave it.
    uint16_t ending_key() const { return ending_key_; }

    // For entry hooks and callers: the index of the first field tagged `tag`, -1 if none.
    int find(int tag) const;
    int current() const { return current_; }
    int field_count() const { return int(fields_.size()); }
    const FormField& field(int index) const { return fields_[std::size_t(index)].def; }
    // The text as it stands in the form.
    const std::string& text(int index) const { return fields_[std::size_t(index)].text; }
    // How the cursor last came into the field.
    EntryDirection entry_direction(int index) const { return fields_[std::size_t(index)].entered; }

private:
    struct Field {
        FormField def;
        std::string text;
        std::string start_text; // what it showed when the run began
        EntryDirection entered = EntryDirection::Forward;
        bool replace_armed = false;
        int capacity() const { return int(def.picture.size()); }
    };
    enum class Step { Stay, Next, Previous, Up, Down, Finish, Escape };

    void draw(int index, bool editing);
    void place_cursor();
    void enter(int index, EntryDirection direction);
    // A click on a field moves the cursor into it, at the character clicked.
    void click(const MouseEvent& event);
    bool leave();
    Step edit_key(uint16_t key);
    void type_char(uint8_t ch, bool replace);
    void erase_at(int at);
    // True when the characters of `candidate` from `from` on suit their positions.
    bool fits(const std::string& candidate, int from) const;
    int neighbour(Step step) const;
    // The first blank required field, else the first field its validation refuses, with
    // the cursor position to take there.
    std::optional<std::pair<int, int>> refusal();
    void hand_back();

    Kit& kit_;
    std::optional<WindowId> window_;
    int capacity_;
    uint8_t field_attr_;
    uint8_t edit_attr_;
    FormOptions options_ = FormOptions::None;
    std::function<uint16_t()> next_key_;
    std::vector<Field> fields_;
    uint16_t ending_key_ = 0;

    // The field being edited, its cursor position (0 to its text's length, below the
    // capacity unless the text fills the field) and mode.
    int current_ = -1;
    int position_ = 0;
    bool insert_ = false;
};

} // namespace kit
