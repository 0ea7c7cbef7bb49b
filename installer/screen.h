#pragma once

// The install screen: a full-screen backdrop with the title lines and the message window
// the script writes into, and the user's screen and cursor kept to be given back.

#include "kit/screen.h"
#include "kit/types.h"

#include <string_view>

namespace kit {
class Kit;
}

namespace installer {

// The maker's copyright line on the backdrop.
inline constexpr std::string_view kCopyrightLine = "Copyright (C) 2026 The Vorlinde-PC Developers";

// What the installer keeps for the whole run.
struct InstallScreen {
    kit::CursorPos cursor;
    kit::SavedScreen saved;
};

// Keeps the cursor and screen, hides the cursor, opens the backdrop and the message
// window (which stays the active one) with its shadow.
void set_up_screen(kit::Kit& kit, InstallScreen& screen);
// Closes the windows and gives the screen and the cursor back as they were.
void restore_screen(kit::Kit& kit, InstallScreen& screen);

} // namespace installer
