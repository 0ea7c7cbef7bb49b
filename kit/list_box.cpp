/*
 * Keeps a bar position and a first visible entry over a list of strings, and paints the visible
 * part into a kit window. Keys and mouse events come in through handle, which moves the bar
 * through select, where it is clamped and the view scrolled just far enough to show it, and then
 * repaints the rows. set_entries goes through select too but paints nothing, so a new list appears
 * only once draw is called.
 */
#include "kit/list_box.h"

#include "io/text.h"
#include "kit/kit.h"
#include "pc/keycodes.h"

#include <algorithm>

namespace kit {

ListBox::ListBox(Kit& kit, WindowId window, uint8_t text_attr, uint8_t bar_attr)
    : kit_(kit), window_(window), text_attr_(text_attr), bar_attr_(bar_attr) {}

int ListBox::rows() const {
    auto info = kit_.window_info(window_);
    return info ? info->interior_rows : 1;
}

int ListBox::columns() const {
    auto info = kit_.window_info(window_);
    return info ? info->interior_columns : 1;
}

void ListBox::set_entries(std::vector<std::string> entries, int current) {
    entries_ = std::move(entries);
    top_ = 0;
    current_ = 0;
    select(current);
}

void ListBox::select(int index) {
    int n = int(entries_.size());
    current_ = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    if (current_ < top_)
        top_ = current_;
    // With 10 rows and top_ at 0, going to entry 12 gives 12 - 10 + 1 = 3, so the entry lands on
    // the last row.
    if (current_ >= top_ + rows())
        top_ = current_ - rows() + 1;
}

void ListBox::draw() {
    int width = columns();
    for (int row = 0; row < rows(); ++row) {
        int index = top_ + row;
        // A blank before the entry and blanks after it, across the whole row.
        std::string line(size_t(width), ' ');
        // As many blanks are taken out as characters put in, so the line stays exactly one row
        // wide.
        if (index < int(entries_.size()))
            line.replace(1, std::min<size_t>(entries_[size_t(index)].size(), size_t(width - 1)),
                         entries_[size_t(index)].substr(0, size_t(width - 1)));
        // current_ is 0 in an empty list too; the second test keeps the bar off its blank first
        // row.
        bool bar = index == current_ && index < int(entries_.size());
        kit_.print_at(window_, row, 0, line, bar ? bar_attr_ : text_attr_);
    }
}

ListBox::Outcome ListBox::handle(const Input& input) {
    if (!input.mouse)
        return handle(input.key);
    const MouseEvent& m = *input.mouse;
    int n = int(entries_.size());
    if (m.kind == MouseEvent::Kind::Wheel) {
        constexpr int kEntriesPerNotch = 3;
        int by = m.notches * kEntriesPerNotch;
        // The view moves first and the bar is then held inside it, so select has no reason to
        // scroll again. With 20 entries, 10 rows, top_ and bar at 5, one notch gives 8 for both.
        top_ = std::clamp(top_ + by, 0, std::max(0, n - rows()));
        select(std::clamp(current_ + by, top_, std::max(top_, top_ + rows() - 1)));
        draw();
        return Outcome::Continue;
    }
    auto at = kit_.interior_cell(window_, m);
    if (m.kind != MouseEvent::Kind::Click || !at || top_ + at->row >= n)
        return Outcome::Continue;
    int index = top_ + at->row;
    if (index == current_)
        return Outcome::Chosen;
    select(index);
    draw();
    return Outcome::Continue;
}

ListBox::Outcome ListBox::handle(uint16_t key) {
    int n = int(entries_.size());
    int page = rows();
    key = canonical_key(key);
    switch (key) {
    case pc::key::kEsc: return Outcome::Escape;
    case pc::key::kEnter: return n > 0 ? Outcome::Chosen : Outcome::Continue;
    case pc::key::kUp: select(current_ - 1); break;
    case pc::key::kDown: select(current_ + 1); break;
    case pc::key::kHome: select(0); break;
    case pc::key::kEnd: select(n - 1); break;
    case pc::key::kPgUp:
        // Moving top_ by the same page keeps the bar on its screen row, except near the ends of
        // the list.
        top_ = std::max(0, top_ - page);
        select(current_ - page);
        break;
    case pc::key::kPgDn:
        top_ = std::clamp(top_ + page, 0, std::max(0, n - page));
        select(current_ + page);
        break;
    default: {
        char ch = char(key & 0xFF);
        if (ch == 0 || uint8_t(ch) < 0x20 || n == 0)
            return Outcome::Continue;
        // Starts after the bar and wraps, trying the current entry last: with 5 entries and the
        // bar on 3, the order is 4, 0, 1, 2, 3.
        for (int k = 1; k <= n; ++k) {
            int i = (current_ + k) % n;
            const std::string& e = entries_[size_t(i)];
            if (!e.empty() && io::ascii_upper(e[0]) == io::ascii_upper(ch)) {
                select(i);
                break;
            }
        }
        break;
    }
    }
    draw();
    return Outcome::Continue;
}

} // namespace kit
