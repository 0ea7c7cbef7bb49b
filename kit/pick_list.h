#pragma once

#include "kit/window.h"

#include <functional>
#include <string>
#include <vector>

namespace pc {
class Pc;
}

namespace kit {

class Kit;

// Where a pick list goes and how it looks: its window, and the bar over the entries.
struct PickWindow {
    WindowPlace place;
    uint8_t bar_attr = 0x70;
    // Run once the window has opened (while it is the active window), e.g. for a shadow.
    std::function<void()> on_open{};
};

// Lets the user choose one of `items`, the bar starting on `initial`. The index chosen, or
// KitError::Escape (KitError::NoMemory when the window cannot open). The window is closed
// again either way.
KitResult<int> pick_string(Kit& kit, const PickWindow& window,
                           const std::vector<std::string>& items, int initial = 0);

struct FilePickRequest {
    PickWindow window;
    // A DOS file pattern: an optional directory part and a name with wildcards,
    // such as "\picture\*.*" or "sequence\*.SEQ".
    std::string pattern;
    // The full path of the directory listed as the window's title.
    bool title_shows_path = true;
    // Subdirectories as "NAME\", entered when chosen.
    bool list_directories = false;
    // "<parent>\" (outside a root directory), which lists the parent when chosen.
    bool offer_parent = false;
};

// The entry of the parent directory and the mark after a directory's name.
inline constexpr std::string_view kParentEntry = "<parent>\\";

// Lists the matching files (and, by the options, directories and the parent), sorted
// directories first and then files, each by name. Choosing a file gives its full DOS path;
// the kit's error code when the user pressed Esc (1), nothing matches (24), or a directory
// cannot be entered (26). The DOS current directory is not changed.
KitResult<std::string> pick_file(Kit& kit, const FilePickRequest& request);

// The entries pick_file shows first for `request`, in its order, or the error it gives
// before opening its window. A start key sequence finds its way down the list by these.
KitResult<std::vector<std::string>> file_pick_entries(pc::Pc& pc, const FilePickRequest& request);

} // namespace kit
