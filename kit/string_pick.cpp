#include "kit/kit.h"
#include "kit/list_box.h"
#include "kit/pick_list.h"

#include <cctype>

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
        auto outcome = list.handle(kit.get_key());
        if (outcome == ListBox::Outcome::Chosen) {
            chosen = list.current();
            break;
        }
        if (outcome == ListBox::Outcome::Escape)
            break;
    }
    kit.close_window();
    kit.set_last_error(chosen.error());
    return chosen;
}

char ask_char(Kit& kit, std::string_view accepted, char default_char) {
    for (;;) {
        uint16_t key = kit.get_key();
        char ch = char(key & 0xFF);
        if (key == 0x011B || ch == 0x1B)
            return 0;
        if (ch == '\r') {
            kit.print(std::string_view(&default_char, 1));
            return default_char;
        }
        if (ch == 0)
            continue;
        for (char a : accepted)
            if (std::toupper(uint8_t(a)) == std::toupper(uint8_t(ch))) {
                kit.print(std::string_view(&a, 1));
                return a;
            }
    }
}

} // namespace kit
