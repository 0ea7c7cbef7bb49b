#pragma once

#include "kit/mouse.h"
#include "kit/types.h"
#include "kit/window.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class Kit;

enum class MenuMovement : uint8_t {
    Horizontal,     // Left and Right step through the items in order
    Vertical,       // Up and Down step through the items in order
    TwoDimensional, // each arrow goes to the nearest item in its direction
};

enum class ItemFlags : uint16_t {
    None = 0,
    NotSelectable = 1, // shown in the non-selectable attribute; the bar never rests on it
};

struct MenuItem {
    // Interior row and column of the menu's window.
    int row = 0;
    int column = 0;
    std::string text{};
    // Typing it in either case moves the bar here and chooses the item; 0 for none.
    char selection_char = 0;
    int tag = 0;
    ItemFlags flags = ItemFlags::None;
    // Run when the item is chosen; the menu goes on afterwards. An item without one ends
    // the run and reports its tag.
    std::function<void()> action{};
    // A key code that chooses the item like its selection character; 0 for none.
    uint16_t hot_key = 0;
    // The help category while the bar is on the item.
    uint16_t help_category = 0;
};

struct MenuLook {
    // The bar starts on the first selectable item with this tag (else the first one).
    int initial_tag = 0;
    MenuMovement movement = MenuMovement::Vertical;
    // Cells the bar covers from the item's column; 0: the item's text and its offset.
    int bar_width = 0;
    // Where the text starts inside the bar.
    int text_position = 0;
    uint8_t text_attr = 0x07;
    uint8_t selection_attr = 0x0F;
    uint8_t not_selectable_attr = 0x08;
    uint8_t bar_attr = 0x70;
};

struct MenuResult {
    // Escape when the user left with Esc, None when an item without action was chosen.
    KitError error = KitError::None;
    std::optional<int> tag;
};

// A menu in the window that is active when it begins. Begin with the number of items,
// add them, end with the look, then run:
//
//     Menu menu(kit, 3);
//     menu.add({.row = 0, .column = 2, .text = "Open", .selection_char = 'O', .tag = 1,
//               .action = open_something});
//     ...
//     menu.end({.initial_tag = 1, .movement = MenuMovement::Vertical, ...});
//     MenuResult r = menu.run();
class Menu {
public:
    Menu(Kit& kit, int item_count);

    // False (and nothing added) when the menu already holds the number it began with.
    bool add(MenuItem item);
    void end(const MenuLook& look);
    // Draws the items and runs until Esc or an item without action is chosen. The help
    // category current before the run is saved and put back afterwards. Also sets the
    // kit's last error.
    MenuResult run();

    // The item under the bar (an index into the items in the order they were added).
    int current() const { return current_; }
    const std::vector<MenuItem>& items() const { return items_; }

private:
    bool selectable(int index) const;
    int region_width(const MenuItem& item) const;
    void draw(int index, bool under_bar);
    void draw_all();
    void move_bar(int to);
    int step(int direction) const;                              // ordered movement, +1 or -1
    int nearest(int drow, int dcolumn) const;                   // two-dimensional movement
    std::optional<int> by_key(uint16_t key) const;              // selection characters and hot keys
    std::optional<int> by_mouse(const MouseEvent& event) const; // the item clicked

    Kit& kit_;
    std::optional<WindowId> window_;
    int capacity_;
    std::vector<MenuItem> items_;
    MenuLook look_;
    int current_ = -1;
};

} // namespace kit
