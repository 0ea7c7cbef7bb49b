#pragma once

#include "kit/mouse.h"
#include "kit/window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

class Kit;

// A scrolling list of one-line entries filling a window's interior, with a bar on the
// current entry: the engine of the pick lists.
class ListBox {
public:
    enum class Outcome { Continue, Chosen, Escape };

    ListBox(Kit& kit, WindowId window, uint8_t text_attr, uint8_t bar_attr);

    void set_entries(std::vector<std::string> entries, int current = 0);
    const std::vector<std::string>& entries() const { return entries_; }
    int current() const { return current_; }
    int top() const { return top_; }
    void draw();
    // Up, Down, PgUp, PgDn, Home, End move the bar; a character jumps to the next entry
    // that starts with it (either case); Enter chooses, Esc leaves; other keys do nothing.
    Outcome handle(uint16_t key);
    // A key as above; a click selects the entry under it and a click on the selected one
    // chooses it; the wheel scrolls.
    Outcome handle(const Input& input);

private:
    void select(int index);
    int rows() const;
    int columns() const;

    Kit& kit_;
    WindowId window_;
    uint8_t text_attr_;
    uint8_t bar_attr_;
    std::vector<std::string> entries_;
    int current_ = 0;
    int top_ = 0;
};

} // namespace kit
