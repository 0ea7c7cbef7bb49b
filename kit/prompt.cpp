/*
 * Asks for a single character in the active window, and measures and centres text that holds
 * control sequences. ask_char() folds keys and clicks into one key code, so both take the same
 * path to an answer. PromptCursor holds the screen cursor at the echo position meanwhile, and
 * key_for_click() compares clicks with it.
 */
#include "kit/prompt.h"

#include "kit/form_picture.h"
#include "kit/kit.h"
#include "pc/keycodes.h"

#include <algorithm>

namespace kit {

namespace {

// Shows the cursor at the active window's output position, and hides it again as it was.
class PromptCursor {
public:
    explicit PromptCursor(Kit& kit)
        : kit_(kit), was_hidden_(kit.cursor_hidden()), was_at_(kit.cursor()) {
        if (auto id = kit.active_window())
            if (auto info = kit.window_info(*id)) {
                // The window's position may lie one past the last row or column while a wrap or
                // scroll is pending; the cursor then goes on the last cell.
                int row = std::min(info->cursor_row, info->interior_rows - 1);
                int column = std::min(info->cursor_column, info->interior_columns - 1);
                kit.set_cursor({info->place.top + 1 + row, info->place.left + 1 + column});
            }
        kit.show_cursor();
    }
    // Runs on each return from ask_char(), after the echo, and puts the cursor back where it was
    // before the prompt.
    ~PromptCursor() {
        if (was_hidden_)
            kit_.hide_cursor();
        kit_.set_cursor(was_at_);
    }
    PromptCursor(const PromptCursor&) = delete;
    PromptCursor& operator=(const PromptCursor&) = delete;

private:
    Kit& kit_;
    bool was_hidden_;
    CursorPos was_at_;
};

} // namespace

namespace {

// A click on the echo position (the cursor) is Enter, the default; on one of the accepted
// characters shown on the prompt's line (its "Y/N"), that character.
uint16_t key_for_click(Kit& kit, const MouseEvent& m, std::string_view accepted) {
    if (m.kind != MouseEvent::Kind::Click)
        return 0;
    CursorPos cursor = kit.cursor();
    if (cursor.row != m.row)
        return 0; // only the prompt's own line
    if (cursor.column == m.column)
        return pc::key::kEnter;
    uint8_t shown = uint8_t(kit.screen().cell(m.row, m.column));
    for (char a : accepted)
        if (shown != 0 && to_upper(uint8_t(a)) == to_upper(shown))
            return uint16_t(uint8_t(a));
    return 0;
}

} // namespace

char ask_char(Kit& kit, std::string_view accepted, char default_char) {
    PromptCursor cursor(kit);
    for (;;) {
        Input input = kit.get_input();
        uint16_t key = input.mouse ? key_for_click(kit, *input.mouse, accepted) : input.key;
        key = canonical_key(key);
        uint8_t ch = uint8_t(key);
        if (key == pc::key::kEsc)
            return 0;
        if (key == pc::key::kEnter) {
            kit.print(std::string_view(&default_char, 1));
            return default_char;
        }
        // Keys without a character, such as the arrows, and clicks that hit nothing both arrive
        // here as 0.
        if (ch == 0)
            continue;
        for (char a : accepted)
            if (to_upper(uint8_t(a)) == to_upper(ch)) {
                kit.print(std::string_view(&a, 1));
                return a;
            }
    }
}

// Gives the furthest column reached, not the final one: for "Sure? ", an attribute sequence, "Y"
// and a backspace, the column ends at 6 but the result is 7.
int printed_width(std::string_view text) {
    int column = 0, widest = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        uint8_t ch = uint8_t(text[i]);
        if (ch == uint8_t(ctl::kEscape))
            i += i + 1 < text.size() && text[i + 1] == ctl::kSetAttr ? 2 : 1;
        else if (ch == uint8_t(ctl::kBackspace))
            column = std::max(column - 1, 0);
        else if (ch >= 0x20 || ch == 0)
            widest = std::max(widest, ++column);
    }
    return widest;
}

void print_centred_controls(Kit& kit, std::string_view text) {
    auto id = kit.active_window();
    if (!id)
        return;
    auto info = kit.window_info(*id);
    // The cap keeps the start column from going negative; a width of 7 in 40 columns starts at (40
    // - 7) / 2 = 16.
    int width = std::min(printed_width(text), info->interior_columns);
    int row = std::min(info->cursor_row, info->interior_rows - 1);
    kit.move_cursor(row, (info->interior_columns - width) / 2);
    kit.print(text);
}

} // namespace kit
