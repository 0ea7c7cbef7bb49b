/*
 * Decodes the text of one SGR mouse report into a cell, modifiers and an action. The three numbers
 * are taken off the front of the same view in turn, and the first one is then split into modifier
 * bits, a motion bit and a button code. Anything that doesn't fit gives no report.
 */
#include "host/terminal/mouse_decoder.h"

#include <charconv>

namespace host::terminal {

namespace {

// Reads one decimal number up to ';' or the end; advances past the ';'.
std::optional<int> number(std::string_view& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports overflow and missing digits but accepts a minus sign, hence the test for
    // negatives.
    if (ec != std::errc() || end == text.data() || value < 0)
        return std::nullopt;
    text.remove_prefix(size_t(end - text.data()));
    if (!text.empty()) {
        if (text[0] != ';')
            return std::nullopt;
        text.remove_prefix(1);
    }
    return value;
}

} // namespace

std::optional<MouseReport> decode_sgr_mouse(std::string_view params, char final) {
    if (final != 'M' && final != 'm')
        return std::nullopt;
    auto cb = number(params);
    // Nothing left here means the next coordinate is absent.
    if (!cb || params.empty())
        return std::nullopt;
    auto cx = number(params);
    if (!cx || params.empty())
        return std::nullopt;
    auto cy = number(params);
    if (!cy || !params.empty() || *cx < 1 || *cy < 1)
        return std::nullopt;

    MouseReport r;
    r.column = *cx - 1;
    r.row = *cy - 1;
    r.shift = *cb & 4;
    r.alt = *cb & 8;
    r.ctrl = *cb & 16;
    // For example, 52 is 32 + 16 + 4: motion with Ctrl and Shift, leaving code 0, the left button.
    int code = *cb & ~(4 | 8 | 16);
    bool motion = code & 32;
    code &= ~32;
    if (code >= 128)
        return std::nullopt; // buttons 8 to 11
    if (code >= 64) {
        if (final == 'm' || code > 65)
            return std::nullopt; // no release for a wheel; horizontal wheels unused
        r.action = code == 64 ? MouseReport::Action::WheelUp : MouseReport::Action::WheelDown;
        return r;
    }
    r.button = code;
    // Motion is tested first, so code 3 is accepted for movement with no button held, and the
    // final byte doesn't matter then.
    if (motion)
        r.action = MouseReport::Action::Motion;
    else if (final == 'm')
        r.action = MouseReport::Action::Release;
    else if (code == 3)
        return std::nullopt; // a press of no button
    else
        r.action = MouseReport::Action::Press;
    return r;
}

} // namespace host::terminal
