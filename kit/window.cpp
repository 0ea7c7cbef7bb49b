/*
 * Draws text windows straight into the screen's cells and takes them off again. Opening a window
 * saves the cells under its rectangle and closing puts them back, so the windows form a stack in
 * windows_: the last one is the active one and the one that closes first. A shadow lies outside
 * the rectangle and has its own saved cells. Changes to a title, border or border text are stored
 * in the window first, then the affected part of the frame is redrawn from that record. The
 * overloads without an id act on the active window, or do nothing when none is open.
 */
#include "kit/kit.h"

#include "pc/pc.h"

#include <algorithm>
#include <array>

namespace kit {

namespace {

// Frame characters (code page 437) of one border style.
struct Frame {
    uint8_t top_left, top, top_right, side, bottom_left, bottom, bottom_right;
};

constexpr std::array<Frame, 6> kFrames{{
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9}, // single
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC}, // double
    {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xC4, 0xBD}, // single horizontal, double vertical
    {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xCD, 0xBE}, // double horizontal, single vertical
    {0xDC, 0xDC, 0xDC, 0xDB, 0xDF, 0xDF, 0xDF}, // half blocks hugging the interior
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}, // none: blanks
}};

// A style value beyond the table falls back to the single border instead of indexing past the
// array.
const Frame& frame_of(BorderStyle style) {
    size_t index = size_t(style);
    return kFrames[index < kFrames.size() ? index : 0];
}

// The corners are inclusive, so a difference of 2 means three rows or columns: rows 5 to 7 leave
// row 6 as interior.
bool fits(const WindowPlace& s) {
    return s.top >= 0 && s.left >= 0 && s.bottom < TextScreen::kRows &&
           s.right < TextScreen::kColumns && s.bottom - s.top >= 2 && s.right - s.left >= 2;
}

} // namespace

// The pointer refers to an element of windows_, so don't hold it across opening or closing a
// window.
Kit::Window* Kit::find(WindowId id) {
    for (auto& w : windows_)
        if (w.id == id)
            return &w;
    return nullptr;
}

const Kit::Window* Kit::find(WindowId id) const {
    for (auto& w : windows_)
        if (w.id == id)
            return &w;
    return nullptr;
}

Kit::Window* Kit::active() {
    return windows_.empty() ? nullptr : &windows_.back();
}

std::optional<WindowId> Kit::active_window() const {
    if (windows_.empty())
        return std::nullopt;
    return windows_.back().id;
}

std::optional<WindowInfo> Kit::window_info(WindowId id) const {
    const Window* w = find(id);
    if (!w)
        return std::nullopt;
    WindowInfo info;
    info.place = w->place;
    info.interior_rows = w->rows();
    info.interior_columns = w->columns();
    info.cursor_row = w->row;
    info.cursor_column = w->column;
    info.text_attr = w->attr;
    info.shadow = w->shadow;
    info.title = w->title;
    info.help_category = w->help_category;
    return info;
}

std::optional<WindowId> Kit::open_window(const WindowPlace& place) {
    if (!fits(place))
        return std::nullopt;
    int height = place.bottom - place.top + 1;
    int width = place.right - place.left + 1;
    // Two bytes per cell: a full 25 x 80 window needs 4000 bytes. If the heap can't supply them,
    // nothing has been drawn and no id used up.
    pc::FarBlock under = pc_.heap().allocate(uint32_t(height * width * 2));
    if (!under)
        return std::nullopt;
    // The cells must be copied before draw_frame and fill overwrite them. The low byte goes first,
    // the order in which close_window reassembles them.
    auto bytes = under.bytes();
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            uint16_t cell = screen_.cell(place.top + r, place.left + c);
            size_t at = size_t(r * width + c) * 2;
            bytes[at] = uint8_t(cell);
            bytes[at + 1] = uint8_t(cell >> 8);
        }
    Window w;
    w.id = WindowId{next_window_id_++};
    w.place = place;
    w.attr = place.text_attr;
    w.under = std::move(under);
    draw_frame(w);
    screen_.fill(place.top + 1, place.left + 1, place.bottom - 1, place.right - 1, ' ',
                 place.text_attr);
    windows_.push_back(std::move(w));
    // w has been moved from, so the id is read from the stored element.
    return windows_.back().id;
}

bool Kit::close_window() {
    Window* w = active();
    if (!w)
        return false;
    // The shadow goes first, while the window that holds its saved cells still exists.
    take_shadow(*w);
    const WindowPlace& s = w->place;
    int width = s.right - s.left + 1;
    auto bytes = w->under.bytes();
    for (int r = s.top; r <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c) {
            // The index counts from the window's corner, as in open_window: with width 10, the
            // cell 2 rows down and 3 columns in is at (2 * 10 + 3) * 2 = 46.
            size_t at = size_t((r - s.top) * width + (c - s.left)) * 2;
            screen_.put(r, c, uint16_t(bytes[at + 1] << 8 | bytes[at]));
        }
    windows_.pop_back();
    return true;
}

void Kit::close_all_windows() {
    while (close_window()) {
    }
}

// Paints in layers: the border line, then the border texts in stored order, then the title, each
// over the one before. Redrawing the line is also what wipes a text or title that has been removed
// or shortened.
void Kit::draw_edge(const Window& w, BorderEdge edge) {
    const WindowPlace& s = w.place;
    const Frame& f = frame_of(s.border);
    bool top = edge == BorderEdge::Top;
    int row = top ? s.top : s.bottom;
    screen_.put(row, s.left, top ? f.top_left : f.bottom_left, s.border_attr);
    for (int c = s.left + 1; c < s.right; ++c)
        screen_.put(row, c, top ? f.top : f.bottom, s.border_attr);
    screen_.put(row, s.right, top ? f.top_right : f.bottom_right, s.border_attr);
    for (const auto& t : w.border_texts) {
        if (t.edge != edge)
            continue;
        for (size_t i = 0; i < t.text.size(); ++i) {
            // Column 0 is the left corner, which a text may cover; the right corner is never
            // covered. With a negative column the leading characters are skipped.
            int c = s.left + t.column + int(i);
            if (c >= s.right)
                break;
            if (c >= s.left)
                screen_.put(row, c, uint8_t(t.text[i]), t.attr);
        }
    }
    if (top && !w.title.empty()) {
        int width = s.right - s.left + 1;
        int length = std::min<int>(int(w.title.size()), w.columns());
        int start = s.left + 1;
        // With left 10, right 29 and a title of 6, centring starts at 10 + 14 / 2 = 17 and right
        // alignment at 23, ending just before the corner.
        if (w.title_align == TitleAlign::Centre)
            start = s.left + (width - length) / 2;
        else if (w.title_align == TitleAlign::Right)
            start = s.right - length;
        // std::clamp needs its lower bound not to exceed the upper. Capping length at the interior
        // width ensures that; at full width both bounds are s.left + 1.
        start = std::clamp(start, s.left + 1, s.right - length);
        for (int i = 0; i < length; ++i)
            screen_.put(row, start + i, uint8_t(w.title[size_t(i)]), w.title_attr);
    }
}

void Kit::clear_border_text(WindowId id, BorderEdge edge) {
    Window* w = find(id);
    if (!w)
        return;
    std::erase_if(w->border_texts, [edge](const Window::BorderText& t) { return t.edge == edge; });
    draw_edge(*w, edge);
}

void Kit::draw_frame(const Window& w) {
    const WindowPlace& s = w.place;
    const Frame& f = frame_of(s.border);
    draw_edge(w, BorderEdge::Top);
    draw_edge(w, BorderEdge::Bottom);
    for (int r = s.top + 1; r < s.bottom; ++r) {
        screen_.put(r, s.left, f.side, s.border_attr);
        screen_.put(r, s.right, f.side, s.border_attr);
    }
}

// Lists a strip two columns wide to the right and one row below, both offset from the window's
// corner. Cells off the screen are dropped. For rows 5-9 and columns 10-29 that is 4 * 2 + 20 = 28
// cells. The order matters: saved bytes are matched to cells by position in this list.
void Kit::shadow_cells(const Window& w, std::vector<CursorPos>& cells) const {
    const WindowPlace& s = w.place;
    for (int r = s.top + 1; r <= s.bottom; ++r)
        for (int c = s.right + 1; c <= s.right + 2; ++c)
            if (TextScreen::inside(r, c))
                cells.push_back({r, c});
    for (int c = s.left + 2; c <= s.right + 2; ++c)
        if (TextScreen::inside(s.bottom + 1, c))
            cells.push_back({s.bottom + 1, c});
}

void Kit::put_shadow(Window& w, uint8_t attr) {
    std::vector<CursorPos> cells;
    shadow_cells(w, cells);
    // Saves the cells only when no shadow is present; a second save would record the shaded
    // attributes as the original ones. A repeated call just recolours the shadow. If the
    // allocation fails, no cell is shaded.
    if (!w.shadow) {
        w.shaded = pc_.heap().allocate(uint32_t(cells.size() * 2));
        if (!w.shaded)
            return;
        auto bytes = w.shaded.bytes();
        for (size_t i = 0; i < cells.size(); ++i) {
            uint16_t cell = screen_.cell(cells[i].row, cells[i].column);
            bytes[i * 2] = uint8_t(cell);
            bytes[i * 2 + 1] = uint8_t(cell >> 8);
        }
        w.shadow = true;
    }
    for (auto at : cells)
        screen_.put_attr(at.row, at.column, attr);
}

void Kit::take_shadow(Window& w) {
    if (!w.shadow)
        return;
    std::vector<CursorPos> cells;
    // The place hasn't changed since put_shadow, so this yields the same cells in the same order.
    shadow_cells(w, cells);
    auto bytes = w.shaded.bytes();
    for (size_t i = 0; i < cells.size() && i * 2 + 1 < bytes.size(); ++i)
        screen_.put(cells[i].row, cells[i].column, uint16_t(bytes[i * 2 + 1] << 8 | bytes[i * 2]));
    w.shaded.reset();
    w.shadow = false;
}

void Kit::set_shadow(WindowId id, bool on, uint8_t attr) {
    Window* w = find(id);
    if (!w)
        return;
    if (on)
        put_shadow(*w, attr);
    else
        take_shadow(*w);
}

void Kit::set_shadow(bool on, uint8_t attr) {
    if (auto id = active_window())
        set_shadow(*id, on, attr);
}

void Kit::set_title(WindowId id, std::string_view text, TitleAlign align, uint8_t attr) {
    Window* w = find(id);
    if (!w)
        return;
    w->title.assign(text);
    w->title_align = align;
    w->title_attr = attr;
    draw_edge(*w, BorderEdge::Top);
}

void Kit::set_title(std::string_view text, TitleAlign align, uint8_t attr) {
    if (auto id = active_window())
        set_title(*id, text, align, attr);
}

void Kit::set_border(WindowId id, BorderStyle style) {
    Window* w = find(id);
    if (!w)
        return;
    w->place.border = style;
    // Repaints titles and border texts too, since draw_frame goes through draw_edge; the interior
    // is left alone.
    draw_frame(*w);
}

void Kit::border_text(WindowId id, BorderEdge edge, int column, std::string_view text,
                      uint8_t attr) {
    Window* w = find(id);
    if (!w)
        return;
    auto& texts = w->border_texts;
    // Edge and column together identify a text, so a new one replaces its predecessor there. Texts
    // at different columns may overlap, and the one added last is drawn on top.
    std::erase_if(texts, [&](const auto& t) { return t.edge == edge && t.column == column; });
    texts.push_back({edge, column, std::string(text), attr});
    draw_edge(*w, edge);
}

void Kit::border_text(BorderEdge edge, int column, std::string_view text, uint8_t attr) {
    if (auto id = active_window())
        border_text(*id, edge, column, text, attr);
}

} // namespace kit
