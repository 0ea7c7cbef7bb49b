#pragma once

// The text-mode UI kit, drawn into one PC's text screen (B800h) and reading its keyboard.
//
//   kit/kit.h        Kit: screen save/restore, cursor, windows, printing, keys, beep, error box
//   kit/window.h     BorderStyle, WindowPlace, WindowId, TitleAlign, BorderEdge, ctl:: codes
//   kit/menu.h       Menu: begin with a count, add items, end with the look, run
//   kit/pick_list.h  pick_file, pick_string
//   kit/form.h       Form: entry fields with pictures, flags, start modes, hooks, run
//   kit/prompt.h     ask_char (the yes/no prompt), centred print with control sequences
//   kit/types.h      KitError, AdapterClass, CursorPos, canonical_key
//   kit/critical.h   CriticalErrorBox: the DOS critical-error handler the kit installs
//
//     kit::Kit kit(pc);
//     auto id = kit.open_window({10, 5, 20, 75, kit::BorderStyle::Single, 0x3F, 0x31});
//     kit.set_shadow(true, 0x08);
//     kit.printf("Copying %s to %s\n", name, dir);
//     kit.close_window();
//
// The kit grows by parts, not by this class: a menu, a pick list, a form, the help window
// and the mouse are each a class or function of their own in their own files, taking the
// Kit& they draw through (as Menu does). Kit keeps only what every part shares: the screen,
// the windows, printing, the keyboard and the error code.

#include "kit/critical.h"
#include "kit/form.h"
#include "kit/menu.h"
#include "kit/mouse.h"
#include "kit/pick_list.h"
#include "kit/prompt.h"
#include "kit/screen.h"
#include "kit/text_screen.h"
#include "kit/types.h"
#include "kit/window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Pc;
}

namespace kit {

// Detects the display adapter class through interrupt 10h (display combination code,
// then the EGA information call), falling back to what the PC was built with.
AdapterClass detect_adapter_class(pc::Pc& pc);

// One kit over one PC. All kit state lives here; build one per program run.
class Kit {
public:
    // Initialises the kit: adapter class, XMS presence, screen size, cursor shape; installs
    // its critical-error handler (kit/critical.h).
    explicit Kit(pc::Pc& pc);
    // The kit's end-of-program handling: the critical-error handler removed, the cursor
    // shape as at start-up. The position is left alone, so a message written last through
    // standard output is not overwritten.
    ~Kit();
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    pc::Pc& pc() { return pc_; }
    TextScreen& screen() { return screen_; }
    CriticalErrorBox& critical_error_box() { return *critical_; }
    // The mouse: hide, show, re-initialise, flush (kit/mouse.h).
    Mouse& mouse() { return *mouse_; }

    // What initialisation found.
    AdapterClass adapter_class() const { return adapter_class_; }
    bool has_xms() const { return has_xms_; }
    int screen_rows() const { return TextScreen::kRows; }
    int screen_columns() const { return TextScreen::kColumns; }

    // The code the last operation that reports one left (pick lists, menus).
    KitError last_error() const { return last_error_; }
    void set_last_error(KitError error) { last_error_ = error; }

    // --- Screen and cursor (screen.cpp) ---
    // A new copy of the whole screen, empty when the far heap is out of room.
    SavedScreen save_screen();
    // Writes the copy back and frees it; an empty copy changes nothing.
    void restore_screen(SavedScreen& saved);
    CursorPos cursor();
    void set_cursor(CursorPos at);
    // Hides the cursor, remembering its shape; a second hide keeps the first shape.
    void hide_cursor();
    // Gives the cursor back the shape it had before it was hidden.
    void show_cursor();
    bool cursor_hidden();
    // Blanks the whole screen in `attr` and puts the cursor at 0,0.
    void clear_screen(uint8_t attr);

    // --- Windows (window.cpp) ---
    // Draws the frame, clears the interior to the text attribute and saves what lay
    // under it. The new window becomes the active one. Nothing when the corners do not
    // fit the screen or the far heap has no room for the saved cells.
    std::optional<WindowId> open_window(const WindowPlace& place);
    // Closes the active window, putting back what lay under it and its shadow.
    bool close_window();
    void close_all_windows();
    std::optional<WindowId> active_window() const;
    std::optional<WindowInfo> window_info(WindowId id) const;
    int open_window_count() const { return int(windows_.size()); }

    // Darkens the attributes of the two columns right of the window and the row below it
    // to `attr`, characters unchanged; off puts the cells back.
    void set_shadow(WindowId id, bool on, uint8_t attr = 0x08);
    void set_shadow(bool on, uint8_t attr = 0x08);
    // The title in the top border; the kit keeps its own copy. Empty text removes it.
    void set_title(WindowId id, std::string_view text, TitleAlign align, uint8_t attr);
    void set_title(std::string_view text, TitleAlign align, uint8_t attr);
    void remove_title(WindowId id) { set_title(id, {}, TitleAlign::Centre, 0); }
    // Redraws the window's frame in `style`; its title and border texts stay.
    void set_border(WindowId id, BorderStyle style);
    // Text on the top or bottom border, `column` cells right of the window's left edge,
    // cut before the corner. It stays when the title changes.
    void border_text(WindowId id, BorderEdge edge, int column, std::string_view text, uint8_t attr);
    void border_text(BorderEdge edge, int column, std::string_view text, uint8_t attr);
    // Takes every text off one border edge of a window and draws the edge afresh.
    void clear_border_text(WindowId id, BorderEdge edge);

    // --- Printing (print.cpp); rows and columns count inside the border ---
    // Centred on an interior row in `attr`; the window's cursor and attribute stay.
    void print_centred(WindowId id, int row, uint8_t attr, std::string_view text);
    // Centred on the active window's cursor row, in its text attribute.
    void print_centred(std::string_view text);
    // Plain characters at an interior row and column, cut at the right border, in `attr`
    // (the window's text attribute when not given). The cursor stays.
    void print_at(WindowId id, int row, int column, std::string_view text,
                  std::optional<uint8_t> attr = std::nullopt);
    // Moves the active window's output position.
    void move_cursor(int row, int column);
    // Writes at the active window's cursor with the control characters of kit::ctl:
    // newline, carriage return, tab, backspace, bell, Esc 'A' attr; wraps at the right
    // edge and scrolls the interior when output passes the last row.
    void print(std::string_view text);
    // printf-style formatting (at most 255 characters), then print().
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Blanks the interior in the window's text attribute; the cursor goes to 0,0.
    void clear_window(WindowId id);

    // --- Keyboard (kit.cpp) ---
    bool key_ready();
    // Waits for a key or a mouse event (a press of either button, a turn of the wheel).
    // The help key runs the help handler, as in get_key().
    Input get_input();
    // What get_key() does with the mouse events it meets while it waits for a key: hands
    // them to this handler (a form moving into the field clicked, a box whose letters are
    // clickable), or drops them when there is none. Returns the handler it replaces.
    using MouseHandler = std::function<void(const MouseEvent&)>;
    MouseHandler set_mouse_handler(MouseHandler handler) {
        std::swap(handler, mouse_handler_);
        return handler;
    }
    // The interior cell of window `id` under a mouse event, none when it lies outside.
    std::optional<CursorPos> interior_cell(WindowId id, const MouseEvent& event) const;
    // Waits for a key. The help key, when a handler is set, runs the handler and is not
    // returned.
    uint16_t get_key();
    // Puts keys into the PC's keyboard buffer; false when it is full.
    bool stuff_key(uint16_t code);
    bool stuff_keys(std::string_view characters);
    void clear_keys();

    // The help key hook (kit/help.h sets it up). Key 0 switches the help key off: F1 is
    // then an ordinary key.
    void set_help_key(uint16_t code) { help_key_ = code; }
    uint16_t help_key() const { return help_key_; }
    void set_help_handler(std::function<void()> handler) { help_handler_ = std::move(handler); }
    // Runs the help handler, whatever the help key, unless help is off or already open.
    void show_help();
    bool in_help() const { return in_help_; }
    // The current help category (0 none); it becomes the active window's too.
    void set_help_category(uint16_t category);
    uint16_t help_category() const { return help_category_; }
    // The stack of 16 that menus and fields save the current category on; a push onto a
    // full stack lets the oldest go.
    void push_help_category();
    void pop_help_category();
    // The most recently saved non-zero category, 0 when none.
    uint16_t saved_help_category() const;
    // What help shows: the current category, or when it is 0 the saved one.
    uint16_t effective_help_category() const;

    // --- Speaker and messages ---
    void beep();
    // The message in a small centred window titled "[ Error ]", a beep, a wait for any
    // key; then the screen is as it was.
    void error_box(std::string_view message);

private:
    struct Window {
        WindowId id;
        WindowPlace place;
        uint8_t attr = 0x07; // formatted print's attribute now
        int row = 0, column = 0;
        pc::FarBlock under;  // the cells the window covers
        pc::FarBlock shaded; // the cells under the shadow while it is on
        bool shadow = false;
        std::string title;
        TitleAlign title_align = TitleAlign::Centre;
        uint8_t title_attr = 0;
        struct BorderText {
            BorderEdge edge;
            int column;
            std::string text;
            uint8_t attr;
        };
        std::vector<BorderText> border_texts;
        uint16_t help_category = 0;

        int rows() const { return place.bottom - place.top - 1; }
        int columns() const { return place.right - place.left - 1; }
    };

    Window* find(WindowId id);
    const Window* find(WindowId id) const;
    Window* active();
    void draw_frame(const Window& w);
    void draw_edge(const Window& w, BorderEdge edge);
    void shadow_cells(const Window& w, std::vector<CursorPos>& cells) const;
    void put_shadow(Window& w, uint8_t attr);
    void take_shadow(Window& w);
    void put_char(Window& w, uint8_t ch);

    pc::Pc& pc_;
    TextScreen screen_;
    AdapterClass adapter_class_ = AdapterClass::None;
    bool has_xms_ = false;
    KitError last_error_ = KitError::None;

    uint16_t start_cursor_shape_ = 0;
    uint16_t shown_cursor_shape_ = 0; // the shape show_cursor() brings back

    std::vector<Window> windows_; // bottom first; the last is the active one
    int next_window_id_ = 1;

    uint16_t help_key_ = 0x3B00;
    std::function<void()> help_handler_;
    bool in_help_ = false;
    uint16_t help_category_ = 0;
    std::vector<uint16_t> help_stack_;
    std::unique_ptr<CriticalErrorBox> critical_;
    std::unique_ptr<Mouse> mouse_;
    MouseHandler mouse_handler_;
};

} // namespace kit
