/*
 * Runs a list box in a window of its own: opens the window, feeds the list input until an entry is
 * chosen or Esc is pressed, then closes it and reports the outcome.
 */
#include "kit/kit.h"
#include "kit/list_box.h"
#include "kit/pick_list.h"

namespace kit {

KitResult<int> pick_string(Kit& kit, const PickWindow& w, const std::vector<std::string>& items,
                           int initial) {
    auto id = kit.open_window(w.place);
    if (!id) {
        kit.set_last_error(KitError::NoMemory);
        return KitError::NoMemory;
    }
    if (w.on_open)
        w.on_open();
    ListBox list(kit, *id, w.place.text_attr, w.bar_attr);
    list.set_entries(items, initial);
    list.draw();
    KitResult<int> chosen = KitError::Escape;
    for (;;) {
        auto outcome = list.handle(kit.get_input());
        if (outcome == ListBox::Outcome::Chosen) {
            chosen = list.current();
            break;
        }
        if (outcome == ListBox::Outcome::Escape)
            break;
    }
    kit.close_window();
    // Set after closing, so the code left behind is this pick's own.
    kit.set_last_error(chosen.error());
    return chosen;
}

} // namespace kit
