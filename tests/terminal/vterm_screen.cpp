/*
 * Lets a test read back what a terminal would show for the bytes a program wrote. Bytes enter
 * through feed(), which runs them through libvterm; cells, text and cursor are then queried from
 * libvterm's own state. Mode changes and the terminal's replies come the other way, through the
 * two static callbacks, which get the object as their user pointer and store what they are told in
 * it.
 */
#include "tests/terminal/vterm_screen.h"

#include "host/terminal/ansi_renderer.h"
#include "io/text.h"

namespace host::terminal::test {

namespace {

// libvterm marks a default colour by a flag beside the indexed or RGB kind, so the default is
// tested first; otherwise it would come out as a plain index or RGB value.
VtColour colour_of(const VTermColor& c) {
    VtColour out;
    if ((VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)))
        return out;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        out.kind = VtColour::Kind::Indexed;
        out.index = c.indexed.idx;
    } else {
        out.kind = VtColour::Kind::Rgb;
        out.rgb = {c.rgb.red, c.rgb.green, c.rgb.blue};
    }
    return out;
}

} // namespace

VtScreen::VtScreen(int rows, int columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm keeps the pointer to this struct, so it is a member that lives as long as the
    // terminal. The copy operations are deleted for the same reason.
    callbacks_.settermprop = &VtScreen::on_settermprop;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_output_set_callback(vt_, &VtScreen::on_output, this);
    // Without an alternate buffer the screen layer refuses the switch and does not report it, and
    // alt_screen_ would stay false.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() {
    // This frees the screen layer too, so screen_ needs no call of its own.
    vterm_free(vt_);
}

void VtScreen::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

VtCell VtScreen::cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    VtCell out;
    // Only the first code point is kept; combining marks that follow it in the cell are dropped.
    out.ch = c.chars[0];
    out.fg = colour_of(c.fg);
    out.bg = colour_of(c.bg);
    out.blink = c.attrs.blink;
    return out;
}

std::string VtScreen::text(int row, int column, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
        char32_t ch = cell(row, column + i).ch;
        io::append_utf8(out, ch ? ch : U' ');
    }
    return out;
}

int VtScreen::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int VtScreen::cursor_column() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

void VtScreen::mouse_button(int row, int column, int button, bool pressed) {
    // A button report carries the position of the last move, so the move has to come first.
    vterm_mouse_move(vt_, row, column, VTERM_MOD_NONE);
    vterm_mouse_button(vt_, button, pressed, VTERM_MOD_NONE);
}

std::string VtScreen::take_output() {
    std::string out;
    // The swap empties output_, so an answer is handed out once.
    out.swap(output_);
    return out;
}

int VtScreen::on_settermprop(VTermProp prop, VTermValue* value, void* self) {
    auto* s = static_cast<VtScreen*>(self);
    if (prop == VTERM_PROP_CURSORVISIBLE)
        s->cursor_visible_ = value->boolean;
    if (prop == VTERM_PROP_MOUSE) {
        // Only a change from on to off counts; switching off what is already off does not.
        if (s->mouse_mode_ != VTERM_PROP_MOUSE_NONE && value->number == VTERM_PROP_MOUSE_NONE)
            ++s->mouse_offs_;
        s->mouse_mode_ = value->number;
    }
    if (prop == VTERM_PROP_ALTSCREEN) {
        if (s->alt_screen_ && !value->boolean)
            ++s->alt_screen_exits_;
        s->alt_screen_ = value->boolean;
    }
    return 1;
}

void VtScreen::on_output(const char* bytes, size_t len, void* self) {
    static_cast<VtScreen*>(self)->output_.append(bytes, len);
}

} // namespace host::terminal::test
