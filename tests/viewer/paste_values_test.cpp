// The paste form's values: decimal texts, the resolution table and the checks that keep
// what cannot make a picture from the compositor.

#include "viewer/paste/form.h"
#include "viewer/paste/paste.h"

#include <gtest/gtest.h>

namespace {

// Leading spaces are skipped, one sign may follow, and digits are taken up to the first other
// character, so "12ab" is 12 and "- 3" is 0. Texts without digits give 0. The last pair pins the
// 16-bit range: 32768 wraps to -32768.
TEST(PasteValues, DecimalTextsAsTheFormsNumbersAreRead) {
    const std::pair<const char*, int> cases[] = {
        {"  12", 12},   {"-3", -3},  {"", 0},    {"0003", 3},      {"+7", 7},
        {"12ab", 12},   {"ab", 0},   {" -0", 0}, {"- 3", 0},       {"9999", 9999},
        {"-999", -999}, {"    ", 0}, {"1 2", 1}, {"32767", 32767}, {"32768", -32768},
    };
    for (auto [text, want] : cases)
        EXPECT_EQ(viewer::decimal_value(text), want) << '"' << text << '"';
}

// Spacing, the case of the x and blanks at the ends all count. The last refused text is well
// formed but its size is not in the table.
TEST(PasteValues, ResolutionsMatchOnlyTheirExactText) {
    const std::pair<const char*, std::pair<int, int>> found[] = {
        {"320 x 200", {320, 200}}, {"320 x 256", {320, 256}}, {"640 x 200", {640, 200}},
        {"640 x 256", {640, 256}}, {"640 x 350", {640, 350}}, {"640 x 480", {640, 480}},
        {"640 x 512", {640, 512}},
    };
    for (auto [text, size] : found) {
        // The result must be asserted before use, since the next line reads through it.
        auto r = viewer::find_resolution(text);
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(std::pair(int(r->width), int(r->height)), size) << text;
    }
    for (const char* text : {"640x480", "640 X 480", " 640 x 480", "640 x 480 ", "", "800 x 600"})
        EXPECT_FALSE(viewer::find_resolution(text)) << '"' << text << '"';
}

// A valid form to start from. Rows three and four have positions but no names, so a count of 2
// shows that names alone decide which rows become sources. The blank x of the second row stands
// for 0.
viewer::PasteFields two_rows() {
    viewer::PasteFields f;
    f.names = {"A.IFF", "B.IFF", "", ""};
    f.x = {"  12", "", "55", "66"};
    f.y = {"-3", "0003", "77", "88"};
    f.destination = "OUT.IFF";
    f.scale = "2";
    f.resolution = "640 x 350";
    return f;
}

TEST(PasteValues, TheFilledRowsBecomeTheSources) {
    viewer::PasteSettings s;
    ASSERT_EQ(viewer::settings_from_fields(two_rows(), s), std::nullopt);
    EXPECT_EQ(s.source_count, 2);
    EXPECT_EQ(s.x_pos[0], 12);
    EXPECT_EQ(s.y_pos[0], -3);
    EXPECT_EQ(s.x_pos[1], 0);
    EXPECT_EQ(s.y_pos[1], 3);
    EXPECT_EQ(s.scale, 2);
    EXPECT_EQ(s.target_width, 640);
    EXPECT_EQ(s.target_height, 350);

    // A text that is not in the table keeps the size of the paste before.
    viewer::PasteFields f = two_rows();
    f.resolution = "640x480";
    // The same settings object is used again on purpose: 640 by 350 can only come from the first
    // call, because this form's resolution text matches nothing.
    ASSERT_EQ(viewer::settings_from_fields(f, s), std::nullopt);
    EXPECT_EQ(s.target_width, 640);
    EXPECT_EQ(s.target_height, 350);
}

// Each case spoils one field of the valid form, so the message must come from that field. Names
// made of blanks count as empty, as does a blank destination. An unmatched resolution is refused
// here, unlike in the test above, because no earlier size is there to keep.
TEST(PasteValues, WhatCannotMakeAPictureIsRefusedWithAMessage) {
    struct Case {
        const char* what;
        void (*change)(viewer::PasteFields&);
        const char* message;
    };
    const Case cases[] = {
        {"no image name",
         [](viewer::PasteFields& f) {
             f.names = {"", "  ", "", ""};
         },
         "Give at least one image name."},
        {"a gap between names",
         [](viewer::PasteFields& f) {
             f.names = {"A", "", "C", ""};
         },
         "Fill in the image names from the first row on, without empty rows."},
        {"the first row empty",
         [](viewer::PasteFields& f) {
             f.names = {"", "B", "", ""};
         },
         "Fill in the image names from the first row on, without empty rows."},
        {"scale 0", [](viewer::PasteFields& f) { f.scale = "0"; }, "The scale must be 1 or more."},
        {"scale -2", [](viewer::PasteFields& f) { f.scale = "-2"; },
         "The scale must be 1 or more."},
        {"scale empty", [](viewer::PasteFields& f) { f.scale = ""; },
         "The scale must be 1 or more."},
        {"no destination", [](viewer::PasteFields& f) { f.destination = "   "; },
         "Give the name of the destination paste file."},
        {"no resolution yet", [](viewer::PasteFields& f) { f.resolution = "640x480"; },
         "Choose a resolution from the list."},
    };
    for (const Case& c : cases) {
        viewer::PasteFields f = two_rows();
        c.change(f);
        viewer::PasteSettings fresh; // 0 x 0 until a resolution has matched
        // If the form is wrongly taken, the placeholder text differs from every message and the
        // failure says so plainly.
        EXPECT_EQ(viewer::settings_from_fields(f, fresh).value_or("accepted"), c.message) << c.what;
    }
}

// A BIOS key word has the scan code in the high byte and the character in the low one. F10 is
// 0x4400 and becomes Ctrl+Enter, 0x1C0A. The list includes F1, F9 and F11 as neighbours, and
// 0x0044, which has the same two bytes swapped.
TEST(PasteKeys, F10FinishesAndOtherKeysPassUnchanged) {
    EXPECT_EQ(viewer::paste_key_map(0x4400), 0x1C0A);
    for (uint16_t key : {0x1C0A, 0x1C0D, 0x011B, 0x0F09, 0x3B00, 0x4300, 0x8500, 0x1E61, 0x0044})
        EXPECT_EQ(viewer::paste_key_map(key), key) << std::hex << key;
}

// The sequence starts with Home, types the nine characters as full key words with scan codes,
// sends Ctrl+U and ends with Tab, 12 keys in all. Going backward differs only in the last key,
// Shift+Tab, so the expected list is copied and its end replaced.
TEST(PasteKeys, AChosenResolutionIsTypedOverTheFieldAndMovesOn) {
    const std::vector<uint16_t> forward = {0x4700, 0x0736, 0x0534, 0x0B30, 0x3920, 0x2D78,
                                           0x3920, 0x0433, 0x0635, 0x0B30, 0x1615, 0x0F09};
    EXPECT_EQ(viewer::resolution_keys("640 x 350", false), forward);
    std::vector<uint16_t> backward = forward;
    backward.back() = 0x0F00;
    EXPECT_EQ(viewer::resolution_keys("640 x 350", true), backward);
    // The longest text still fits the BIOS keyboard buffer's 15 keys.
    for (const viewer::Resolution& r : viewer::kResolutions)
        EXPECT_LE(viewer::resolution_keys(r.text, false).size(), 15u) << r.text;
}

} // namespace
