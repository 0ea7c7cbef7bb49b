#pragma once

#include "pc/display.h"

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace host::terminal::test {

// A colour as libvterm holds it: an ANSI index, an RGB value, or the default.
struct VtColour {
    enum class Kind { Default, Indexed, Rgb } kind = Kind::Default;
    int index = 0;
    pc::Rgb rgb;
};

struct VtCell {
    char32_t ch = 0; // 0 for an empty cell
    VtColour fg, bg;
    bool blink = false;
};

// An in-process terminal emulator (libvterm) that our bytes are fed into, so tests can
// read back what a terminal would show.
class VtScreen {
public:
    VtScreen(int rows, int columns);
    ~VtScreen();
    VtScreen(const VtScreen&) = delete;
    VtScreen& operator=(const VtScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }
    // How often the alternate screen has been left.
    int alt_screen_exits() const { return alt_screen_exits_; }
    VtCell cell(int row, int column) const;
    // The characters of a row from `column`, `count` long, empty cells as spaces.
    std::string text(int row, int column, int count) const;
    int cursor_row() const;
    int cursor_column() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alt_screen() const { return alt_screen_; }
    // Which mouse events the terminal reports: VTERM_PROP_MOUSE_NONE, _CLICK, _DRAG, _MOVE.
    int mouse_mode() const { return mouse_mode_; }
    // How often mouse reporting has been switched off.
    int mouse_offs() const { return mouse_offs_; }
    // A mouse button pressed or let go on a cell, reported as the program asked (nothing
    // when it asked for no reports); the report waits in take_output(). `button` 1 is left.
    void mouse_button(int row, int column, int button, bool pressed);
    // What the emulator answered to queries (device attributes and such).
    std::string take_output();

private:
    static int on_settermprop(VTermProp prop, VTermValue* value, void* self);
    static void on_output(const char* bytes, size_t len, void* self);

    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    bool cursor_visible_ = true;
    bool alt_screen_ = false;
    int mouse_mode_ = VTERM_PROP_MOUSE_NONE;
    int mouse_offs_ = 0;
    int alt_screen_exits_ = 0;
    std::string output_;
};

} // namespace host::terminal::test
