/*
 * Shows an entry form for pasting several source pictures into one destination file and carries
 * out the paste. The form edits the texts in the context's state directly. Once it is finished
 * they are converted to settings and handed to paste_to_file, and a refusal at either step leads
 * back to the same form. The form takes its keys through a filter, and the resolution list answers
 * by stuffing keystrokes instead of writing the field itself.
 */
#include "viewer/paste/form.h"

#include "kit/form.h"
#include "kit/kit.h"
#include "viewer/paste/files.h"

#include <string>
#include <vector>

namespace viewer {

namespace {

// The form's look, that of the viewer's other entry forms.
constexpr kit::WindowPlace kFormPlace{4, 6, 15, 73, kit::BorderStyle::Single, 0x3F, 0x31};
constexpr uint8_t kLabelAttr = 0x3F;   // bright white on cyan
constexpr uint8_t kFieldAttr = 0x31;   // blue on cyan
constexpr uint8_t kEditingAttr = 0x71; // blue on light grey
constexpr uint8_t kShadowAttr = 0x08;
constexpr uint16_t kPasteHelp = 25;

// Interior rows and columns of the fields.
constexpr int kNamesRow = 1; // the four source rows follow the headings
constexpr int kNameColumn = 1;
constexpr int kXColumn = 54;
constexpr int kYColumn = 60;
// The label is printed on the row above, so row 6 must stay free; the source rows end at row 4.
constexpr int kDestinationRow = 7;
constexpr int kSettingsRow = 9;
constexpr int kScaleColumn = 8;
constexpr int kResolutionLabelColumn = 16;
constexpr int kResolutionColumn = 28;

const std::string kNamePicture(50, kit::picture::kFilePath);
const std::string kNumberPicture(4, kit::picture::kDigit);
const std::string kResolutionPicture(16, kit::picture::kAnyText);

void draw_labels(kit::Kit& kit, kit::WindowId window) {
    kit.print_at(window, kNamesRow - 1, kNameColumn, "Image Names:", kLabelAttr);
    kit.print_at(window, kNamesRow - 1, kXColumn, "X:", kLabelAttr);
    kit.print_at(window, kNamesRow - 1, kYColumn, "Y:", kLabelAttr);
    kit.print_at(window, kDestinationRow - 1, kNameColumn, "Destination Paste File:", kLabelAttr);
    kit.print_at(window, kSettingsRow, kNameColumn, "Scale:", kLabelAttr);
    kit.print_at(window, kSettingsRow, kResolutionLabelColumn, "Resolution:", kLabelAttr);
}

// One run of the form over the field texts. True when it was finished (F10 or Ctrl+Enter).
bool run_form(PasteContext& c) {
    kit::Kit& kit = c.kit;
    PasteFields& f = c.state.fields;
    // Three fields for each source, plus destination, scale and resolution: 15 with four sources.
    // Keep this in step with the calls to `field` below.
    kit::Form form(kit, 3 * kPasteSources + 3, kFieldAttr, kEditingAttr);
    // Overwrite, not insert: a chosen resolution is typed over a full field.
    form.set_options(kit::FormOptions::UpDownMove);
    // Each field points at a string in the context's state, which outlives this form, so the next
    // run starts from the texts as they were left.
    auto field = [&](int row, int column, std::string& text, const std::string& picture,
                     int tag = 0) {
        kit::FormField definition{.row = row,
                                  .column = column,
                                  .text = &text,
                                  .picture = picture,
                                  .flags = kit::field_flag::kTrimTrailing,
                                  .tag = tag,
                                  .start = kit::StartMode::Show,
                                  .help_category = kPasteHelp};
        // The other fields keep tag 0, so kResolutionTag must not be 0, or each of them would open
        // the list on entry.
        if (tag == kResolutionTag)
            definition.on_entry = [&c](kit::Form& running) { resolution_picker(c, running); };
        form.add(std::move(definition));
    };
    for (int k = 0; k < kPasteSources; ++k) {
        field(kNamesRow + k, kNameColumn, f.names[k], kNamePicture);
        field(kNamesRow + k, kXColumn, f.x[k], kNumberPicture);
        field(kNamesRow + k, kYColumn, f.y[k], kNumberPicture);
    }
    field(kDestinationRow, kNameColumn, f.destination, kNamePicture);
    field(kSettingsRow, kScaleColumn, f.scale, kNumberPicture);
    field(kSettingsRow, kResolutionColumn, f.resolution, kResolutionPicture, kResolutionTag);
    form.set_key_function([&kit] { return paste_key_filter(kit); });
    return form.run(0) == 1;
}

} // namespace

uint16_t paste_key_filter(kit::Kit& kit) {
    return paste_key_map(kit.get_key());
}

// Runs as the resolution field is entered. The choice arrives as stuffed keys, so it relies on the
// form's overwrite mode to replace the old text.
void resolution_picker(PasteContext& c, kit::Form& form) {
    const int index = form.find(kResolutionTag);
    if (index < 0)
        return;
    // Same order as kResolutions, so the index picked from the list also selects the table entry.
    std::vector<std::string> items;
    for (const Resolution& r : kResolutions)
        items.emplace_back(r.text);
    kit::PickWindow window{{16, 5, 22, 23, kit::BorderStyle::Double, 0x1F, 0x17}, 0x70, [&c] {
                               c.kit.set_shadow(true, kShadowAttr);
                           }};
    auto chosen = kit::pick_string(c.kit, window, items, 0);
    if (!chosen)
        return; // Esc: the field is left to typing
    // The keys are built for the direction in which the field was entered, so this is asked before
    // any are stuffed.
    const bool backward = form.entry_direction(index) == kit::EntryDirection::Backward;
    for (uint16_t key : resolution_keys(kResolutions[std::size_t(*chosen)].text, backward))
        c.kit.stuff_key(key);
}

void run_paste_form(PasteContext& c) {
    kit::Kit& kit = c.kit;
    std::optional<kit::WindowId> window = kit.open_window(kFormPlace);
    if (!window)
        return;
    kit.set_shadow(true, kShadowAttr);
    kit.set_title(" Image Pasting ", kit::TitleAlign::Centre, kLabelAttr);
    kit.border_text(kit::BorderEdge::Bottom, 3, " F10 - Finished ", kLabelAttr);
    draw_labels(kit, *window);
    // Each refusal shows its box and brings the form back with the texts as typed.
    while (run_form(c)) {
        // The conversion has to succeed first: paste_to_file requires settings accepted from these
        // same fields.
        std::optional<std::string> refused = settings_from_fields(c.state.fields, c.state.settings);
        if (!refused)
            refused = paste_to_file(c.pc, c.state.fields, c.state.settings);
        if (!refused)
            break;
        kit.error_box(*refused);
    }
    // Reached both when the form is left unfinished and after a successful paste.
    kit.close_window();
}

} // namespace viewer
