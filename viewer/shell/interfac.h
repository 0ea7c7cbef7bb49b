#pragma once

#include "kit/help.h"
#include "kit/kit.h"
#include "viewer/display/video.h"
#include "viewer/display/view.h"
#include "viewer/paste/form.h"
#include "viewer/sequence/animate.h"

#include <optional>
#include <string_view>

namespace pc {
class Pc;
}

namespace viewer {

// What the viewer keeps for the whole run.
struct Viewer {
    explicit Viewer(pc::Pc& machine) : pc(machine) {}

    pc::Pc& pc;
    std::optional<kit::Kit> kit;   // started by init_user_interface
    std::optional<kit::Help> help; // after the kit, so it goes first
    // The DOS screen and cursor as they were after the banner.
    kit::SavedScreen saved_screen;
    kit::CursorPos saved_cursor;
    DisplayState display;
    PictureState picture;
    PasteState paste;
    SequenceValues sequence; // the sequence-wide values of the last load
};

void init_user_interface(Viewer& v);
[[noreturn]] void run_main_menu(Viewer& v);

// The main menu's actions.
[[noreturn]] void exit_program(Viewer& v);
void show_picture_action(Viewer& v);
void show_sequence_action(Viewer& v);
void new_sequence_action(Viewer& v);
void edit_sequence_action(Viewer& v);
void system_info_action(Viewer& v);
void paste_image_action(Viewer& v);

// The adapter's name as System Info shows it.
std::string_view adapter_display_name(kit::AdapterClass adapter);

// Gives the active window a shadow in dark grey on black.
void add_shadow(Viewer& v);

} // namespace viewer
