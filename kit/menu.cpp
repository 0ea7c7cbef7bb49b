/*
 * Shows a set of items in the window that was active when the menu was built, and loops over keys
 * and clicks that move a bar or choose an item. Items go in through add, then end stores the look
 * and finds the starting item; run relies on both. run turns input into an item index through
 * by_key, by_mouse, step or nearest, and move_bar repaints just the two items concerned. Choosing
 * an item with an action runs it and carries on, while one without ends the run and hands back its
 * tag.
 */
#include "kit/menu.h"

#include "io/text.h"
#include "kit/kit.h"
#include "pc/keycodes.h"

#include <algorithm>
#include <cstdlib>

namespace kit {

namespace {

// Puts the help category back however the run ends.
class SavedHelpCategory {
public:
    explicit SavedHelpCategory(Kit& kit) : kit_(kit) { kit_.push_help_category(); }
    ~SavedHelpCategory() { kit_.pop_help_category(); }
    // A copy would pop a second time and take a category that an outer caller had saved.
    SavedHelpCategory(const SavedHelpCategory&) = delete;
    SavedHelpCategory& operator=(const SavedHelpCategory&) = delete;

private:
    Kit& kit_;
};

bool same_letter(char a, char b) {
    return io::ascii_upper(a) == io::ascii_upper(b);
}

} // namespace

Menu::Menu(Kit& kit, int item_count)
    : kit_(kit), window_(kit.active_window()), capacity_(item_count) {
    // A negative count would become a huge size_t here; with one, add refuses every item.
    items_.reserve(size_t(std::max(item_count, 0)));
}

bool Menu::add(MenuItem item) {
    if (int(items_.size()) >= capacity_)
        return false;
    items_.push_back(std::move(item));
    return true;
}

void Menu::end(const MenuLook& look) {
    look_ = look;
    // Stays -1 when nothing is selectable, and run then returns at once. If several items carry
    // the initial tag, the first selectable one wins.
    current_ = -1;
    for (int i = 0; i < int(items_.size()); ++i)
        if (selectable(i) && items_[size_t(i)].tag == look.initial_tag) {
            current_ = i;
            break;
        }
    if (current_ < 0)
        for (int i = 0; i < int(items_.size()); ++i)
            if (selectable(i)) {
                current_ = i;
                break;
            }
}

bool Menu::selectable(int index) const {
    return (uint16_t(items_[size_t(index)].flags) & uint16_t(ItemFlags::NotSelectable)) == 0;
}

int Menu::region_width(const MenuItem& item) const {
    if (look_.bar_width > 0)
        return look_.bar_width;
    // With no bar width set, the region ends with the text: position 1 and "Open" give 5 cells.
    return look_.text_position + int(item.text.size());
}

void Menu::draw(int index, bool under_bar) {
    if (!window_)
        return;
    const MenuItem& item = items_[size_t(index)];
    int width = region_width(item);
    // The first occurrence of the selection character, as written, is marked.
    int mark = -1;
    if (!under_bar && selectable(index) && item.selection_char != 0) {
        // The search minds case, though by_key does not: 'A' in "Save As" is found at 5, not at
        // the small a. With the text at position 1, cell 6 is marked.
        auto at = item.text.find(item.selection_char);
        if (at != std::string::npos)
            mark = look_.text_position + int(at);
    }
    uint8_t base = under_bar            ? look_.bar_attr
                   : !selectable(index) ? look_.not_selectable_attr
                                        : look_.text_attr;
    for (int i = 0; i < width; ++i) {
        int t = i - look_.text_position;
        char ch = t >= 0 && t < int(item.text.size()) ? item.text[size_t(t)] : ' ';
        kit_.print_at(*window_, item.row, item.column + i, std::string_view(&ch, 1),
                      i == mark ? look_.selection_attr : base);
    }
}

void Menu::draw_all() {
    for (int i = 0; i < int(items_.size()); ++i)
        if (i != current_)
            draw(i, false);
    // The bar goes last, so where regions overlap its cells stay on top.
    if (current_ >= 0)
        draw(current_, true);
}

void Menu::move_bar(int to) {
    if (to == current_ || to < 0)
        return;
    int from = current_;
    current_ = to;
    if (from >= 0)
        draw(from, false);
    draw(current_, true);
}

int Menu::step(int direction) const {
    int n = int(items_.size());
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the added n: from item 0 of
        // 4, a step of -1 gives -1, then 3. At k = n the search is back at the current item.
        int i = ((current_ + direction * k) % n + n) % n;
        if (selectable(i))
            return i;
    }
    return current_;
}

int Menu::nearest(int drow, int dcolumn) const {
    const MenuItem& from = items_[size_t(current_)];
    // Positions in half cells across (item centres) and cells down; a row counts as two
    // columns, about the shape of a character cell.
    int from_x = 2 * from.column + region_width(from);
    int best = current_;
    long best_distance = 0;
    for (int i = 0; i < int(items_.size()); ++i) {
        if (i == current_ || !selectable(i))
            continue;
        const MenuItem& to = items_[size_t(i)];
        int dx = 2 * to.column + region_width(to) - from_x; // half cells
        int dy = to.row - from.row;
        // Only the side matters here, not how far off the line an item lies; the distance settles
        // that.
        bool ahead = drow != 0 ? dy * drow > 0 : dx * dcolumn > 0;
        if (!ahead)
            continue;
        // Squared distance, with a row worth 4 half cells. Going down, an item one row below but 5
        // columns aside scores 100 + 16 = 116 and loses to one two rows straight below, at 64.
        long distance = long(dx) * dx + long(4 * dy) * (4 * dy);
        // best still being current_ means nothing has been found yet, as the loop skips that item.
        // On a tie the earlier item stays.
        if (best == current_ || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

std::optional<int> Menu::by_key(uint16_t key) const {
    // Hot keys get a full pass of their own, so an item's hot key wins over the selection letter
    // of an item before it.
    for (int i = 0; i < int(items_.size()); ++i)
        if (selectable(i) && items_[size_t(i)].hot_key != 0 && items_[size_t(i)].hot_key == key)
            return i;
    char ch = char(key & 0xFF);
    // A low byte of 0 means the key carries no character, so there is no letter to compare.
    if (ch == 0)
        return std::nullopt;
    for (int i = 0; i < int(items_.size()); ++i) {
        char sel = items_[size_t(i)].selection_char;
        if (selectable(i) && sel != 0 && same_letter(sel, ch))
            return i;
    }
    return std::nullopt;
}

std::optional<int> Menu::by_mouse(const MouseEvent& event) const {
    if (event.kind != MouseEvent::Kind::Click || !window_)
        return std::nullopt;
    auto at = kit_.interior_cell(*window_, event);
    if (!at)
        return std::nullopt;
    auto hit = [&](int i, int row) {
        const MenuItem& item = items_[size_t(i)];
        return item.row == row && at->column >= item.column &&
               at->column < item.column + region_width(item);
    };
    for (int i = 0; i < int(items_.size()); ++i)
        if (selectable(i) && hit(i, at->row))
            return i;
    // A click on what frames an item (a box drawn round it) is a click on the item.
    for (int i = 0; i < int(items_.size()); ++i) {
        // Here the roles turn round: the cell must belong to an item that cannot be selected,
        // which then leads to a selectable neighbour one row above or below sharing at least one
        // column. A frame at column 5, 10 wide, reaches an item at column 14 but not one at 15.
        if (selectable(i) || !hit(i, at->row))
            continue;
        const MenuItem& frame = items_[size_t(i)];
        for (int j = 0; j < int(items_.size()); ++j) {
            const MenuItem& item = items_[size_t(j)];
            if (selectable(j) && std::abs(item.row - frame.row) == 1 &&
                item.column < frame.column + region_width(frame) &&
                frame.column < item.column + region_width(item))
                return j;
        }
    }
    return std::nullopt;
}

MenuResult Menu::run() {
    MenuResult result;
    if (!window_ || current_ < 0 || !kit_.window_info(*window_)) {
        kit_.set_last_error(result.error);
        return result;
    }
    // Saved before the loop sets any item's category. An item with category 0 then still gets
    // help, since the kit falls back to the latest non-zero saved category.
    SavedHelpCategory saved(kit_);
    draw_all();
    for (;;) {
        // Set again on each turn, because the bar may have moved or an action may have changed the
        // category.
        kit_.set_help_category(items_[size_t(current_)].help_category);
        Input input = kit_.get_input();
        std::optional<int> chosen;
        if (input.mouse) {
            chosen = by_mouse(*input.mouse);
            if (!chosen)
                continue;
            // A click has already settled the item, so the switch below is given 0 and falls
            // through to the common ending.
            input.key = 0;
        }
        uint16_t key = canonical_key(input.key);
        switch (chosen ? 0 : key) {
        case 0: break;
        case pc::key::kEsc: result.error = KitError::Escape; break;
        case pc::key::kEnter: chosen = current_; break;
        case pc::key::kUp:
        case pc::key::kDown:
        case pc::key::kLeft:
        case pc::key::kRight: {
            int drow = key == pc::key::kUp ? -1 : key == pc::key::kDown ? 1 : 0;
            int dcolumn = key == pc::key::kLeft ? -1 : key == pc::key::kRight ? 1 : 0;
            if (look_.movement == MenuMovement::TwoDimensional)
                move_bar(nearest(drow, dcolumn));
            else if (look_.movement == MenuMovement::Horizontal && dcolumn != 0)
                move_bar(step(dcolumn));
            else if (look_.movement == MenuMovement::Vertical && drow != 0)
                move_bar(step(drow));
            // Arrows never choose, and one that the movement mode does not use ends here without
            // being tried as a hot key.
            continue;
        }
        default:
            chosen = by_key(key);
            if (!chosen)
                continue; // keys the menu does not know are ignored
            break;
        }
        // The break in the Escape case left only the switch; this one leaves the loop, before
        // chosen, still empty, is read.
        if (result.error == KitError::Escape)
            break;
        // The bar follows a letter or a click, so the next turn starts from the item just chosen.
        move_bar(*chosen);
        const MenuItem& item = items_[size_t(*chosen)];
        if (!item.action) {
            result.tag = item.tag;
            break;
        }
        // A copy, so that an action may not pull the function from under itself.
        auto action = item.action;
        action();
        // The action may have drawn over the items, so all of them are painted again, not just the
        // bar.
        draw_all();
    }
    kit_.set_last_error(result.error);
    return result;
}

} // namespace kit
