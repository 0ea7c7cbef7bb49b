#pragma once

// The kit's help: a help file found once at set-up, and the help window that F1 opens
// wherever the kit reads keys (or that a program opens itself with Kit::show_help).
//
//     kit::Help help(kit);
//     help.set_up({.file_name = "vrlndpc.hlp", .pre_help = [&] { kit.set_shadow(true); }});
//     help.set_window(0, 0, 24, 79, kit::BorderStyle::Double);
//     kit.set_help_category(12);   // F1 now shows category 12

#include "kit/help_line.h"
#include "kit/mouse.h"
#include "kit/window.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kit {

class Kit;
class HelpFile;

struct HelpSetup {
    std::string file_name;
    uint16_t key = 0x3B00;      // F1
    uint8_t window_attr = 0x31; // the window's empty interior
    uint8_t border_attr = 0x31; // border, title and page labels
    uint8_t text_attr = 0x3F;   // help text and the help's own messages
    uint8_t reference_attr = 0x70;
    uint8_t selected_attr = 0x70;
    BorderStyle border = BorderStyle::Double;
    std::function<void()> pre_help{}; // run right after the window opens
};

// Help for one kit. It hooks itself into the kit at set-up and unhooks when it goes.
class Help {
public:
    // The longest full path of the help file that is kept.
    static constexpr std::size_t kMaxPath = 80;
    static constexpr int kHistory = 16;

    explicit Help(Kit& kit);
    ~Help();
    Help(const Help&) = delete;
    Help& operator=(const Help&) = delete;

    // On a monochrome display the attributes are mapped to what it shows.
    // Finds the file (the name upper-cased; a name with a drive or backslash exactly there,
    // a bare one in the current directory and then along PATH) and switches help on. When
    // it is found nowhere, help stays off for the whole run and false is returned.
    bool set_up(const HelpSetup& setup);
    bool enabled() const { return !path_.empty(); }
    // The full DOS path found at set-up.
    const std::string& path() const { return path_; }
    // Where the help window goes (screen corners) and its border.
    void set_window(int top, int left, int bottom, int right, BorderStyle border);

private:
    struct PageView; // the page on the screen and its cross-references

    void run();
    // The help's own message, then a wait for a key; the beep before or after the prompt.
    enum class BeepAt { BeforePrompt, AfterPrompt };
    void message(WindowId window, const std::string& text, BeepAt beep);
    void show_page(WindowId window, HelpFile& file, PageView& view, uint64_t start, int number,
                   bool record);
    void select(WindowId window, PageView& view, int to);
    // The key a click or wheel turn stands for: a cross-reference (selected) is Enter, the
    // bottom border's labels PgUp, PgDn and Esc, the wheel PgUp or PgDn; 0 for none.
    uint16_t key_for_mouse(WindowId window, PageView& view, const MouseEvent& m);
    void record(uint64_t start);

    Kit& kit_;
    HelpSetup setup_;
    std::string path_;
    WindowPlace place_{0, 0, 24, 79, BorderStyle::Double, 0x31, 0x31};

    // The page history: the starts of the last pages shown, across openings.
    std::array<uint64_t, kHistory> history_{};
    int history_top_ = -1; // the page shown last
    int history_count_ = 0;
};

} // namespace kit
