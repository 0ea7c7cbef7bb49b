/*
 * Frames the script run with two windows: set-up stores the user's cursor and screen in
 * InstallScreen before changing either, and restore puts them back from the same object, so the
 * two calls come as a pair.
 */
#include "installer/screen.h"

#include "kit/kit.h"

namespace installer {

namespace {

constexpr kit::WindowPlace kBackdrop{0, 0, 24, 79, kit::BorderStyle::Double, 0x1F, 0x17};
constexpr kit::WindowPlace kMessages{10, 5, 20, 75, kit::BorderStyle::Single, 0x3F, 0x31};
constexpr uint8_t kTitleLineAttr = 0x1F;
constexpr uint8_t kShadowAttr = 0x08;

} // namespace

void set_up_screen(kit::Kit& kit, InstallScreen& screen) {
    screen.cursor = kit.cursor();
    screen.saved = kit.save_screen();
    kit.hide_cursor();
    if (auto backdrop = kit.open_window(kBackdrop)) {
        kit.print_centred(*backdrop, 1, kTitleLineAttr, "Program Install");
        kit.print_centred(*backdrop, 2, kTitleLineAttr, kCopyrightLine);
        kit.print_centred(*backdrop, 3, kTitleLineAttr, "All Rights Reserved");
    }
    // Opened after the backdrop, so script output lands here and not among the title lines.
    kit.open_window(kMessages);
    kit.set_shadow(true, kShadowAttr);
}

void restore_screen(kit::Kit& kit, InstallScreen& screen) {
    kit.close_all_windows();
    kit.restore_screen(screen.saved);
    kit.set_cursor(screen.cursor);
    kit.show_cursor();
}

} // namespace installer
