#include "kit/kit.h"

#include <algorithm>

namespace kit {

namespace {

constexpr std::string_view kTitle = "[ Error ]";
constexpr uint8_t kBoxAttr = 0x4F;   // bright white on red
constexpr uint8_t kTitleAttr = 0x4E; // yellow on red

} // namespace

void Kit::error_box(std::string_view message) {
    // One row of text with a blank on each side, wide enough for the title too; a message
    // wider than the screen allows is cut.
    int max_text = TextScreen::kColumns - 6;
    std::string_view text = message.substr(0, size_t(max_text));
    int width = std::max<int>(int(text.size()), int(kTitle.size()) + 2) + 4;
    int left = (TextScreen::kColumns - width) / 2;
    int top = (TextScreen::kRows - 3) / 2;
    auto id = open_window(
        {top, left, top + 2, left + width - 1, BorderStyle::Double, kBoxAttr, kBoxAttr});
    if (id) {
        set_shadow(*id, true);
        set_title(*id, kTitle, TitleAlign::Centre, kTitleAttr);
        print_at(*id, 0, 1, text);
    }
    beep();
    get_input(); // any key, or a click
    if (id)
        close_window();
}

} // namespace kit
