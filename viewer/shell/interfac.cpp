/*
 * Runs the viewer's text-mode shell: it prepares the screen and the help, then loops over a menu
 * of boxes and starts the action behind the chosen one. init_user_interface must come first,
 * because it creates the kit that the menu and its actions reach through the Viewer, and saves the
 * screen and cursor that exit_program puts back. The kBoxes table ties each box's place, selection
 * key, tag and function together, and feeds both the menu and the keystrokes built by
 * show_picture_keys. Actions other than exit_program return to the menu loop.
 */
#include "viewer/shell/interfac.h"

#include "kit/menu.h"
#include "kit/pick_list.h"
#include "pc/dos/dos.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/xms.h"
#include "viewer/sequence/sequence.h"
#include "viewer/shell/main.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

namespace viewer {

namespace {

constexpr uint8_t kTitleAttr = 0x71;     // blue on light grey
constexpr uint8_t kHelpHintAttr = 0x7E;  // yellow on light grey
constexpr uint8_t kSelectionAttr = 0x74; // red on light grey
constexpr uint8_t kUnselectableAttr = 0x78;
constexpr uint8_t kShadowAttr = 0x08;
constexpr uint16_t kMainMenuHelp = 12;
// Seven boxes of three rows each; another entry in kBoxes needs three more here.
constexpr int kMenuItems = 21;
// A corner or bar, 15 characters and another corner or bar; the three strings of a box must keep
// this width to line up.
constexpr int kBoxWidth = 17;

// Box edges in code page 437: corners DAh, BFh, C0h, D9h, lines C4h.
constexpr const char* kBoxTop =
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
constexpr const char* kBoxBottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";

// One box of the main menu, drawn as three menu items in consecutive rows starting at top_row. The
// selection character and the tag go to the middle row only.
struct MenuBox {
    int top_row;
    int column;
    const char* text; // the text line, bars B3h
    char selection;
    uint16_t tag;
    void (*action)(Viewer&);
};

// The selection characters differ even when case is ignored, so a key names one box: Show Picture
// has S, and Show Sequence therefore takes h.
constexpr std::array<MenuBox, 7> kBoxes{{
    {9, 7, "\xB3 Exit Program  \xB3", 'x', 100, exit_program},
    {9, 29, "\xB3 Show Picture  \xB3", 'S', 101, show_picture_action},
    {9, 52, "\xB3 Show Sequence \xB3", 'h', 102, show_sequence_action},
    {14, 7, "\xB3 New Sequence  \xB3", 'q', 104, new_sequence_action},
    {14, 29, "\xB3 Edit Sequence \xB3", 'E', 105, edit_sequence_action},
    {14, 52, "\xB3  System Info  \xB3", 'I', 103, system_info_action},
    {19, 29, "\xB3  Paste Image  \xB3", 'P', 106, paste_image_action},
}};
// Must stay equal to the tag of the Show Picture entry above: the menu starts on it, and
// show_picture_keys looks the box up by it and uses the result without a check.
constexpr uint16_t kShowPictureTag = 101;

// The title rows, centred in the title window.
constexpr std::array<std::pair<int, const char*>, 5> kTitleRows{{
    {1, "Vorlinde-PC"},
    {2, "Copyright (C) 2026 The Vorlinde-PC Developers"},
    {3, "Picture Archive Workshop"},
    {5, "IFF Picture Viewer and Animation Player"},
    {6, "for EGA and VGA"},
}};

// Opens the full-screen window, rows 0 to 24 and columns 0 to 79, behind the menu. It stays open
// while the menu loop runs and is closed by exit_program.
void open_title_window(Viewer& v) {
    kit::Kit& kit = *v.kit;
    kit.open_window({0, 0, 24, 79, kit::BorderStyle::Double, kTitleAttr, kTitleAttr});
    for (auto [row, text] : kTitleRows) {
        kit.move_cursor(row, 0);
        kit.print_centred(text);
    }
    kit.border_text(kit::BorderEdge::Bottom, 3, " Press F1 for Help ", kHelpHintAttr);
    kit.set_help_category(kMainMenuHelp);
}

} // namespace

void init_user_interface(Viewer& v) {
    v.kit.emplace(v.pc);
    kit::Kit& kit = *v.kit;
    v.display.adapter = kit.adapter_class();
    // Screen and cursor are saved before the next lines hide the one and clear the other; later,
    // the user's original state would be lost.
    v.saved_screen = kit.save_screen();
    v.saved_cursor = kit.cursor();
    kit.hide_cursor();
    kit.clear_screen(kTitleAttr);
    v.help.emplace(kit);
    // The pre_help hook keeps a reference to the Viewer, so the Viewer must outlive its help.
    v.help->set_up({.file_name = "vrlndpc.hlp",
                    .key = pc::key::kF1,
                    .window_attr = 0x31,
                    .border_attr = 0x31,
                    .text_attr = 0x3F,
                    .reference_attr = 0x70,
                    .selected_attr = 0x70,
                    .border = kit::BorderStyle::Double,
                    .pre_help = [&v] { add_shadow(v); }});
    v.help->set_window(0, 0, 24, 79, kit::BorderStyle::Double);
}

// The loop has no break of its own; the program leaves it through exit_program.
void run_main_menu(Viewer& v) {
    kit::Kit& kit = *v.kit;
    open_title_window(v);
    for (;;) {
        kit::Menu menu(kit, kMenuItems);
        for (const MenuBox& box : kBoxes) {
            // The function pointer is copied into the closure, so the action does not depend on
            // the loop's box variable; the Viewer is held by reference.
            auto action = [&v, run = box.action] { run(v); };
            auto item = [&](int row, const char* text, char selection, uint16_t tag) {
                menu.add({.row = row,
                          .column = box.column,
                          .text = text,
                          .selection_char = selection,
                          .tag = tag,
                          .action = action,
                          .help_category = kMainMenuHelp});
            };
            // The edges get 0 for both selection character and tag, so neither a key nor the
            // initial tag refers to them.
            item(box.top_row, kBoxTop, 0, 0);
            item(box.top_row + 1, box.text, box.selection, box.tag);
            item(box.top_row + 2, kBoxBottom, 0, 0);
        }
        menu.end({.initial_tag = kShowPictureTag,
                  .movement = kit::MenuMovement::TwoDimensional,
                  .bar_width = kBoxWidth,
                  .text_position = 0,
                  .text_attr = kTitleAttr,
                  .selection_attr = kSelectionAttr,
                  .not_selectable_attr = kUnselectableAttr,
                  .bar_attr = kTitleAttr});
        menu.run();
        // Esc ends the run; the menu starts afresh on Show Picture.
    }
}

void exit_program(Viewer& v) {
    kit::Kit& kit = *v.kit;
    // The title window goes first, since the saved screen dates from before it was opened. That
    // screen is restored only if saving it succeeded.
    kit.close_window();
    if (v.saved_screen)
        kit.restore_screen(v.saved_screen);
    kit.set_cursor(v.saved_cursor);
    kit.show_cursor();
    v.pc.exit(0);
}

namespace {

// Show Picture's list of the current drive's \PICTURE, its window without the shadow.
kit::FilePickRequest picture_list() {
    // Shared by show_picture_action and show_picture_keys, so that an entry's position counted by
    // one matches the list shown by the other.
    kit::FilePickRequest request;
    request.window = {{10, 10, 20, 40, kit::BorderStyle::Double, 0x1F, 0x17}, 0x79};
    request.pattern = "\\picture\\*.*";
    request.title_shows_path = true;
    request.list_directories = true;
    request.offer_parent = true;
    return request;
}

} // namespace

// Builds the keystrokes that open `file` from the main menu: the box's selection key, one Down per
// entry before the file, then Enter. A file at index 2 gives S, Down, Down, Enter. With an empty
// name, a failed listing or no exact match, only the S is returned, which stops at the open list.
std::vector<uint16_t> show_picture_keys(pc::Pc& pc, const std::string& file) {
    auto box = std::find_if(kBoxes.begin(), kBoxes.end(),
                            [](const MenuBox& b) { return b.tag == kShowPictureTag; });
    std::vector<uint16_t> keys{pc::key_for_char(uint8_t(box->selection))};
    if (file.empty())
        return keys;
    auto entries = kit::file_pick_entries(pc, picture_list());
    if (!entries)
        return keys;
    auto at = std::find(entries->begin(), entries->end(), file);
    if (at == entries->end())
        return keys;
    // The bar starts on the first entry.
    keys.insert(keys.end(), std::size_t(at - entries->begin()), pc::key::kDown);
    keys.push_back(pc::key::kEnter);
    return keys;
}

void show_picture_action(Viewer& v) {
    kit::Kit& kit = *v.kit;
    kit::FilePickRequest request = picture_list();
    // Set here because picture_list has no Viewer to draw the shadow with.
    request.window.on_open = [&v] { add_shadow(v); };
    auto path = kit::pick_file(kit, request);
    if (!path) {
        // Escape is the user's own choice and gets no message; the other errors are explained
        // before returning to the menu.
        switch (path.error()) {
        case kit::KitError::Escape: break;
        case kit::KitError::NoMatchingFile: kit.error_box("No pictures found."); break;
        case kit::KitError::DirectoryNotEntered: {
            // Which drive's \PICTURE it was, for a user with several drives mapped.
            auto dir = v.pc.dos().full_path("\\PICTURE");
            kit.error_box("Cannot open the picture directory " + dir.value_or("\\PICTURE") + ".");
            break;
        }
        default: kit.error_box("Not enough memory for the file list."); break;
        }
        return;
    }
    // The pointer is hidden before the screen is saved, so it does not become part of the saved
    // image. After the picture, the screen comes back first, and the mouse is then set up again
    // and shown.
    kit.mouse().hide();
    kit::SavedScreen screen = kit.save_screen();
    PictureContext context{v.pc, kit, v.display, v.picture};
    show_picture(context, *path);
    if (screen)
        kit.restore_screen(screen);
    kit.mouse().reinitialise();
    kit.mouse().show();
    kit.hide_cursor();
}

void show_sequence_action(Viewer& v) {
    kit::Kit& kit = *v.kit;
    if (!kit.has_xms()) {
        kit.error_box("No XMS memory available.");
        return;
    }
    SequenceContext context{v.pc, kit, v.display, v.sequence, [&v] { add_shadow(v); }};
    show_sequence(context);
}

void new_sequence_action(Viewer& v) {
    // EditMode::New clears the record itself, and edit_sequence also does the saving, so nothing
    // is kept here.
    SequenceRecord record;
    edit_sequence(*v.kit, record, EditMode::New);
}

void edit_sequence_action(Viewer& v) {
    SequenceRecord record;
    // The result is 0 or 1, so it works as a condition; on 0 any message has already been shown by
    // choose_sequence.
    if (choose_sequence(*v.kit, record))
        edit_sequence(*v.kit, record, EditMode::Edit);
}

std::string_view adapter_display_name(kit::AdapterClass adapter) {
    // Switches on the raw number because several adapter classes share one name. The views
    // returned point at string literals and stay valid.
    switch (uint8_t(adapter)) {
    case 1: return "Monochrome";
    case 2:
    case 9: return "EGA";
    case 4:
    case 11: return "VGA";
    case 5:
    case 6:
    case 7: return "Hercules";
    case 8: return "CGA";
    default: return "None"; // the MCGA classes too
    }
}

void system_info_action(Viewer& v) {
    kit::Kit& kit = *v.kit;
    constexpr uint8_t kInfoAttr = 0x31; // blue on cyan
    constexpr uint8_t kOkAttr = 0x1E;   // yellow on blue
    std::optional<kit::WindowId> window =
        kit.open_window({5, 5, 13, 37, kit::BorderStyle::Double, kInfoAttr, kInfoAttr});
    if (!window)
        return;
    add_shadow(v);
    kit.print_centred(*window, 0, 0x3F, "System Information");

    // Ample for each line: a 32-bit byte count has at most 10 digits, giving 17 + 10 + 6 = 33
    // characters and the NUL.
    char line[64];
    // %s needs a NUL, which a string_view does not promise; the temporary string supplies it and
    // lives until the call ends.
    std::snprintf(line, sizeof line, "Video          : %s",
                  std::string(adapter_display_name(kit.adapter_class())).c_str());
    kit.print_at(*window, 2, 1, line, kInfoAttr);
    std::snprintf(line, sizeof line, "Free DOS memory: %" PRIu32 " bytes",
                  v.pc.heap().free_bytes());
    kit.print_at(*window, 3, 1, line, kInfoAttr);
    // The pointer is tested as well because it is dereferenced below; if either test fails, row 4
    // stays blank.
    if (kit.has_xms() && v.pc.xms()) {
        pc::Regs regs;
        regs.set_ah(0x08); // query free extended memory: AX the largest block in KB
        v.pc.xms()->call(regs);
        std::snprintf(line, sizeof line, "Free XMS memory: %u Kb", unsigned(regs.ax));
        kit.print_at(*window, 4, 1, line, kInfoAttr);
    }

    // A one-item menu serves as the wait that keeps the window open until the user dismisses it.
    kit::Menu menu(kit, 1);
    menu.add({.row = 6, .column = 12, .text = "  Ok  ", .selection_char = 'O', .tag = 1});
    menu.end({.initial_tag = 1,
              .movement = kit::MenuMovement::Horizontal,
              .bar_width = 0,
              .text_position = 0,
              .text_attr = kOkAttr,
              .selection_attr = kOkAttr,
              .not_selectable_attr = kOkAttr,
              .bar_attr = kOkAttr});
    menu.run(); // Enter, O, o and Esc all end it; which does not matter
    kit.close_window();
}
void paste_image_action(Viewer& v) {
    PasteContext context{v.pc, *v.kit, v.paste};
    run_paste_form(context);
}

void add_shadow(Viewer& v) {
    // Names no window, so it is called just after one opens: directly in system_info_action,
    // elsewhere through hooks.
    v.kit->set_shadow(true, kShadowAttr);
}

} // namespace viewer
