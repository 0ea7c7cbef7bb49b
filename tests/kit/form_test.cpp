/*
 * Types keys into forms drawn in a window and checks the caller's strings, the screen, the cursor
 * and the beeps. A form holds pointers to the strings, edits on the screen, and writes changed
 * texts back when it finishes, so the strings must outlive it and are compared after run returns.
 * Keys are queued before run, which takes them one by one. The wait hook gets its turn before each
 * key is taken, which is how a test sees a moment in the middle. Tables of cases cover pictures,
 * editing keys, start modes and endings; single tests cover the rest.
 */
#include "tests/kit/kit_fixture.h"

#include "pc/keycodes.h"
#include "pc/pc.h"

#include <sstream>

namespace kit::test {
namespace {

using namespace pc::key;
// A key code has the scan code in its high byte and the character in its low byte. F5 and Alt+A
// have 0 there, because they give no character.
constexpr uint16_t kCtrlU = 0x1615;
constexpr uint16_t kF5 = 0x3F00;
constexpr uint16_t kAltA = 0x1E00;
// The low byte E0h marks a grey key and is no character. Code that looked at the low byte alone
// could take it for one.
constexpr uint16_t kGreyUp = 0x48E0;

// Screen cell of a field position: the window's interior starts at row 6, column 6.
constexpr int kRow0 = 6, kColumn0 = 6;

std::string hex_keys(const std::vector<uint16_t>& keys) {
    std::ostringstream out;
    for (uint16_t k : keys)
        out << std::hex << k << ' ';
    return out.str();
}

class FormTest : public KitTest {
protected:
    // The window covers rows 5 to 16 and columns 5 to 70 with a border one cell wide, so field
    // position 0, 0 is screen cell 6, 6. The forms draw into this window, so it must be open
    // before one runs.
    void SetUp() override {
        window_ = *kit_->open_window({5, 5, 16, 70, BorderStyle::Single, 0x3F, 0x31});
    }
    void keys(const std::vector<uint16_t>& codes) {
        for (uint16_t c : codes)
            feeder_.keys.push_back(c);
    }
    // Runs the form; a run that asks for more keys than were typed fails the test.
    int run(Form& form, int start_tag = 1) {
        try {
            return form.run(start_tag);
        } catch (const pc::SessionEnd&) {
            // Running out of keys would otherwise end the test with an exception. The 0 returned
            // is neither the 1 of a finished form nor the -1 of Esc, so the caller's check fails
            // as well.
            ADD_FAILURE() << "the form asked for more keys than were typed";
            return 0;
        }
    }
    // The screen cursor as a field position of a field on `row`, `column`.
    std::pair<int, int> cursor() {
        CursorPos at = kit_->cursor();
        return {at.row - kRow0, at.column - kColumn0};
    }
    WindowId window_;
};

// One field of picture `pic` x 4, one key typed, then Ctrl+Enter.
struct PictureCase {
    char pic;
    uint16_t key;
    bool accepted;
};

class PictureTest : public FormTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTest, AcceptsExactlyItsCharacters) {
    PictureCase c = GetParam();
    std::string text;
    // The arguments after the kit are the number of fields, the attribute of a field at rest and
    // the attribute of the one being edited.
    Form form(*kit_, 1, 0x31, 0x71);
    // Four places for one key, so a refusal comes from the picture and not from a full field.
    ASSERT_TRUE(form.add({.row = 1, .column = 2, .text = &text, .picture = std::string(4, c.pic)}));
    keys({c.key, kCtrlEnter});
    EXPECT_EQ(run(form), 1);
    std::string want = c.accepted ? std::string(1, char(c.key & 0xFF)) : "";
    EXPECT_EQ(text, want) << "picture " << c.pic << " key " << std::hex << c.key;
    // canonical_key comes first because a grey key has E0h as its low byte, and tested raw it
    // might count as a character and be expected to beep.
    bool refused_character = !c.accepted && is_printable(uint8_t(canonical_key(c.key)));
    EXPECT_EQ(feeder_.beeps(), refused_character ? 1 : 0)
        << "a refused character beeps; a key without one is ignored";
}

PictureCase key_case(char pic, uint8_t ch, bool accepted) {
    return {pic, pc::key_for_char(ch), accepted};
}

std::vector<PictureCase> picture_cases() {
    std::vector<PictureCase> cases;
    auto add = [&](char pic, std::string_view yes, std::string_view no) {
        for (char c : yes)
            cases.push_back(key_case(pic, uint8_t(c), true));
        for (char c : no)
            cases.push_back(key_case(pic, uint8_t(c), false));
    };
    // National letters (80h-A5h) typed on the keypad come without a scan code.
    auto national = [&](char pic, uint8_t ch, bool accepted) {
        cases.push_back({pic, ch, accepted});
    };
    add('X', "aZ5 ", ".\\*?:-_");
    national('X', 0x84, true);
    national('X', 0xA5, true);
    national('X', 0xA6, false);
    national('X', 0xE1, false);
    add('*', "~ *.\\aZ", "");
    national('*', 0x81, true);
    national('*', 0xB3, false);
    cases.push_back({'*', 0x7F, false});
    // W and F differ here in * and ? alone: W takes the wildcards, F takes a plain name, and both
    // refuse the other punctuation listed.
    add('W', "*?.\\:a_", " ;,=+<>|/[]\"");
    add('F', ".\\:a_", "*? ;,=+<>|/[]\"");
    add('#', "09", "a -");
    add('%', "5 ", "a-");
    // Keys without a character are tried on all six pictures, even on *, which takes the most.
    // They must leave the text as it is and make no sound.
    for (char pic : std::string("X*WF#%"))
        for (uint16_t key : {kF5, kAltA, kGreyUp})
            cases.push_back({pic, key, false});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Characters, PictureTest, ::testing::ValuesIn(picture_cases()),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores and must be
                             // unique, so the picture goes in as a number: X, which is 88, with F5
                             // becomes p88_k3f00.
                             std::ostringstream name;
                             name << "p" << int(uint8_t(info.param.pic)) << "_k" << std::hex
                                  << info.param.key;
                             return name.str();
                         });

TEST_F(FormTest, TypedLettersKeepTheirCase) {
    // Declared before the form, which keeps its address and writes the result through it.
    std::string text;
    Form form(*kit_, 1, 0x31, 0x71);
    form.add({.row = 0, .column = 0, .text = &text, .picture = "XXXXXXXX"});
    type_text("aBc");
    keys({kCtrlEnter});
    EXPECT_EQ(run(form), 1);
    EXPECT_EQ(text, "aBc");
}

struct EditCase {
    const char* name;
    std::vector<uint16_t> keys;
    const char* result;
    int beeps;
};

class EditKeysTest : public FormTest, public ::testing::WithParamInterface<EditCase> {};

// A field of six showing "abcd", entered in overwrite mode.
TEST_P(EditKeysTest, EditTheText) {
    const EditCase& c = GetParam();
    std::string text = "abcd";
    Form form(*kit_, 1, 0x31, 0x71);
    // Four letters in six places leave room for two more, which the rows about a full field count
    // on.
    form.add({.row = 0, .column = 0, .text = &text, .picture = "******", .start = StartMode::Show});
    keys(c.keys);
    keys({kCtrlEnter});
    EXPECT_EQ(run(form), 1) << c.name;
    EXPECT_EQ(text, c.result) << c.name << ": " << hex_keys(c.keys);
    EXPECT_EQ(feeder_.beeps(), c.beeps) << c.name;
}

const uint16_t kX = pc::key_for_char('x');
// The cursor starts on the a. Two Rights put it on the c, and Backspace takes the b before it; one
// Right puts it on the b, and Del takes the letter under it. Both give acd. In the row that types
// past the end, two x fill the field and the third beeps.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeysTest,
    ::testing::Values(
        EditCase{"overwrite at the start", {kX}, "xbcd", 0},
        EditCase{"Ins inserts", {kIns, kX}, "xabcd", 0},
        EditCase{"Ins twice overwrites", {kIns, kIns, kX}, "xbcd", 0},
        EditCase{"End appends", {kEnd, kX}, "abcdx", 0},
        EditCase{"End Left", {kEnd, kLeft, kX}, "abcx", 0},
        EditCase{"Right Right Backspace", {kRight, kRight, kBackspace}, "acd", 0},
        EditCase{"Right Del", {kRight, kDel}, "acd", 0},
        EditCase{"Home Del Del", {kEnd, kHome, kDel, kDel}, "cd", 0},
        EditCase{"Ctrl+U erases to the end", {kRight, kRight, kCtrlU}, "ab", 0},
        EditCase{"Left and Backspace at the start", {kLeft, kBackspace}, "abcd", 0},
        EditCase{"Right stops at the text's end", {kEnd, kRight, kRight, kX}, "abcdx", 0},
        EditCase{"typing past the end beeps", {kEnd, kX, kX, kX}, "abcdxx", 1},
        EditCase{
            "inserting into a full field beeps", {kEnd, kX, kX, kHome, kIns, kX}, "abcdxx", 1}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Blanks and + are not allowed in a test name. Two rows whose names differ only in such
        // characters would clash after this.
        for (char& ch : n)
            if (!isalnum(uint8_t(ch)))
                ch = '_';
        return n;
    });

TEST_F(FormTest, ShiftingMustSuitThePictureAtTheNewPositions) {
    // Inserting before "a5" would move the letter onto a "#"; deleting the "5" of "5a"
    // would move the letter onto one too. Both are refused.
    std::string inserted = "a5", deleted = "5a";
    Form form(*kit_, 2, 0x31, 0x71);
    // Insert mode makes the typed b push the text along. In overwrite mode it would simply replace
    // the a, which the X allows.
    form.set_options(FormOptions::InsertMode);
    form.add({.row = 0, .column = 0, .text = &inserted, .picture = "X#", .start = StartMode::Show});
    form.add({.row = 1, .column = 0, .text = &deleted, .picture = "#X", .start = StartMode::Show});
    keys({pc::key_for_char('b'), kTab, kDel, kCtrlEnter});
    EXPECT_EQ(run(form), 1);
    EXPECT_EQ(inserted, "a5");
    EXPECT_EQ(deleted, "5a");
    // One beep for each refusal. The Tab between them still works, so a refused key does not hold
    // the cursor in its field.
    EXPECT_EQ(feeder_.beeps(), 2);
}

struct StartCase {
    StartMode mode;
    std::vector<uint16_t> keys;
    const char* shown; // at the start
    const char* result;
};

class StartModeTest : public FormTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartModeTest, WhatTheFieldStartsWith) {
    const StartCase& c = GetParam();
    std::string text = "abc";
    Form form(*kit_, 1, 0x31, 0x71);
    form.add({.row = 1, .column = 3, .text = &text, .picture = "******", .start = c.mode});
    std::string shown;
    feeder_.on_key_wait = [&] {
        // The first wait comes before any key has been read, so this is the field exactly as it
        // starts. The method needs this-> because a local string has the same name.
        if (feeder_.key_waits == 1)
            shown = this->text(kRow0 + 1, kColumn0 + 3, 6);
    };
    keys(c.keys);
    keys({kCtrlEnter});
    EXPECT_EQ(run(form), 1);
    EXPECT_EQ(shown, c.shown) << int(c.mode) << " " << hex_keys(c.keys);
    EXPECT_EQ(text, c.result) << int(c.mode) << " " << hex_keys(c.keys);
}

const uint16_t kZ = pc::key_for_char('z');
// Replace drops the old text only if the first key is a character. Right, Home or even F5 before
// it turns the field to normal editing, so Right and z give azc. A Blank field looks empty, but
// when nothing is typed the caller's abc stays.
INSTANTIATE_TEST_SUITE_P(
    Modes, StartModeTest,
    ::testing::Values(StartCase{StartMode::Blank, {kZ}, "      ", "z"},
                      StartCase{StartMode::Blank, {}, "      ", "abc"},
                      StartCase{StartMode::Show, {kZ}, "abc   ", "zbc"},
                      StartCase{StartMode::Replace, {kZ}, "abc   ", "z"},
                      StartCase{StartMode::Replace, {kZ, kZ}, "abc   ", "zz"},
                      StartCase{StartMode::Replace, {kRight, kZ}, "abc   ", "azc"},
                      StartCase{StartMode::Replace, {kHome, kZ}, "abc   ", "zbc"},
                      StartCase{StartMode::Replace, {kF5, kZ}, "abc   ", "zbc"}));

TEST_F(FormTest, LeadingBlanksGoWhenTheCursorLeavesTrailingOnesWhenHandedBack) {
    std::string lead, trail, none, both;
    Form form(*kit_, 4, 0x31, 0x71);
    form.set_options(FormOptions::InsertMode);
    form.add({.row = 0,
              .column = 0,
              .text = &lead,
              .picture = "******",
              .flags = field_flag::kTrimLeading});
    form.add({.row = 1,
              .column = 0,
              .text = &trail,
              .picture = "******",
              .flags = field_flag::kTrimTrailing});
    form.add({.row = 2, .column = 0, .text = &none, .picture = "******"});
    form.add({.row = 3,
              .column = 0,
              .text = &both,
              .picture = "******",
              .flags = field_flag::kTrimLeading | field_flag::kTrimTrailing});
    std::string first_row_after_tab;
    feeder_.on_key_wait = [&] {
        // Each of the three fields after the first takes five characters and an ending key, so 18
        // keys left means that the first Tab has been handled and nothing typed since.
        if (feeder_.keys.size() == 5 + 1 + 5 + 1 + 5 + 1)
            first_row_after_tab = text(kRow0, kColumn0, 6);
    };
    type_text("  ab ");
    keys({kTab});
    type_text("  ab ");
    keys({kTab});
    type_text("  ab ");
    keys({kTab});
    type_text("  ab ");
    keys({kCtrlEnter});
    EXPECT_EQ(run(form), 1);
    EXPECT_EQ(first_row_after_tab, "ab    ") << "the text moved left when the cursor left";
    // The trailing blank stays, since this field has only the leading flag: two blanks, ab and a
    // blank become ab and a blank.
    EXPECT_EQ(lead, "ab ");
    EXPECT_EQ(trail, "  ab");
    EXPECT_EQ(none, "  ab ");
    EXPECT_EQ(both, "ab");
}

TEST_F(FormTest, ARequiredBlankFieldTakesTheCursorInsteadOfFinishing) {
    std::string a, b = "  ", c;
    Form form(*kit_, 3, 0x31, 0x71);
    form.add({.row = 0, .column = 0, .text = &a, .picture = "****", .tag = 1});
    form.add({.row = 1,
              .column = 0,
              .text = &b,
              .picture = "****",
              .flags = field_flag::kRequired,
              .tag = 2,
              .start = StartMode::Show});
    form.add({.row = 2,
              .column = 0,
              .text = &c,
              .picture = "****",
              .flags = field_flag::kRequired,
              .tag = 3});
    std::vector<std::pair<int, int>> at;
    feeder_.on_key_wait = [&] { at.push_back(cursor()); };
    // The first Ctrl+Enter lands in field 2 because its two blanks count as empty. After a z there
    // the second lands in field 3, and after another z the third finishes. The first field may
    // stay blank, as it is not required.
    keys({kCtrlEnter, kZ, kCtrlEnter, kZ, kCtrlEnter});
    EXPECT_EQ(run(form), 1);
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(at[1], std::pair(1, 0)) << "blanks only count as blank";
    EXPECT_EQ(at[3], std::pair(2, 0)) << "then the next blank required field";
    // The z overwrote the first of the two blanks. The second is still there because the field has
    // no trimming flag.
    EXPECT_EQ(b, "z ");
    EXPECT_EQ(c, "z");
}

TEST_F(FormTest, ValidationRefusesAndPutsTheCursorAtItsPosition) {
    std::string number = "5", other;
    std::vector<std::string> asked;
    // A validator returns 0 to accept, or the position, counted from 1, where the cursor should
    // go. The text is copied for the record, and again for atoi, which needs a terminating zero
    // that a string_view does not promise.
    auto at_most_50 = [&](std::string_view text) {
        asked.emplace_back(text);
        return std::atoi(std::string(text).c_str()) <= 50 ? 0 : 2;
    };
    Form form(*kit_, 2, 0x31, 0x71);
    form.add({.row = 0,
              .column = 0,
              .text = &number,
              .picture = "###",
              .tag = 1,
              .start = StartMode::Show,
              .validate = at_most_50});
    form.add({.row = 1, .column = 0, .text = &other, .picture = "###", .tag = 2});
    std::vector<std::pair<int, int>> at;
    feeder_.on_key_wait = [&] { at.push_back(cursor()); };
    // 599 is refused on Tab and on Ctrl+Enter; 5 then passes.
    keys(
        {kEnd, pc::key_for_char('9'), pc::key_for_char('9'), kTab, kCtrlEnter, kCtrlU, kCtrlEnter});
    EXPECT_EQ(run(form), 1);
    ASSERT_EQ(at.size(), 7u);
    // Waits are counted from 0 and the Tab is taken at wait 3, so wait 4 shows where its refusal
    // left the cursor. From there Ctrl+U erases both nines and leaves the 5.
    EXPECT_EQ(at[4], std::pair(0, 1)) << "Tab refused: the cursor at position 2 - 1";
    EXPECT_EQ(at[5], std::pair(0, 1)) << "Ctrl+Enter refused";
    EXPECT_EQ(number, "5");
    // The last Ctrl+Enter asks about 5 twice, so a validator must give the same answer when called
    // again with the same text.
    EXPECT_EQ(asked, (std::vector<std::string>{"599", "599", "5", "5"}));
}

TEST_F(FormTest, EscPutsBackTheTextsAndLeavesTheBuffersAlone) {
    std::string one = "one", two = "two";
    Form form(*kit_, 2, 0x31, 0x71);
    form.add({.row = 0, .column = 0, .text = &one, .picture = "*****", .start = StartMode::Show});
    form.add({.row = 1, .column = 0, .text = &two, .picture = "*****", .start = StartMode::Show});
    type_text("xyz");
    keys({kTab});
    type_text("uvw");
    keys({kEsc});
    EXPECT_EQ(run(form), -1);
    EXPECT_EQ(kit_->last_error(), KitError::Escape);
    EXPECT_EQ(form.ending_key(), kEsc);
    EXPECT_EQ(one, "one");
    EXPECT_EQ(two, "two");
    // This field had been left with xyz in it before Esc. It is restored on the screen too, not
    // just the field that held the cursor.
    EXPECT_EQ(text(kRow0, kColumn0, 5), "one  ");
    EXPECT_EQ(text(kRow0 + 1, kColumn0, 5), "two  ");
    EXPECT_EQ(attr(kRow0 + 1, kColumn0), 0x31) << "no field is drawn as edited";
}

TEST_F(FormTest, OnlyChangedFieldsAreCopiedBack) {
    // Both would be damaged by copying back without an edit: the long text would be cut to the
    // four places of its field, and the other would become empty, because its field starts blank.
    std::string long_text = "longer than the field", blank_start = "kept";
    std::string edited = "abc";
    Form form(*kit_, 3, 0x31, 0x71);
    form.add(
        {.row = 0, .column = 0, .text = &long_text, .picture = "****", .start = StartMode::Show});
    form.add({.row = 1, .column = 0, .text = &blank_start, .picture = "****"});
    form.add({.row = 2, .column = 0, .text = &edited, .picture = "****", .start = StartMode::Show});
    keys({kTab, kTab, kEnd, kZ, kCtrlEnter});
    EXPECT_EQ(run(form), 1);
    EXPECT_EQ(long_text, "longer than the field");
    EXPECT_EQ(blank_start, "kept");
    EXPECT_EQ(edited, "abcz");
}

struct FinishCase {
    const char* name;
    std::vector<uint16_t> keys;
    int result;
    uint16_t ending_key;
};

class FinishTest : public FormTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishTest, HowAFormEnds) {
    const FinishCase& c = GetParam();
    std::string a, b, d;
    Form form(*kit_, 3, 0x31, 0x71);
    // All three fields share one place. That does no harm here, since moving with Enter and
    // Shift+Tab follows the order of adding and not the position.
    for (std::string* t : {&a, &b, &d})
        form.add({.row = 0, .column = 0, .text = t, .picture = "****"});
    keys(c.keys);
    EXPECT_EQ(run(form), c.result) << c.name;
    EXPECT_EQ(form.ending_key(), c.ending_key) << c.name;
    // The typed z reaches the string when the form finishes. After Esc the string is still empty.
    EXPECT_EQ(a, c.result == 1 ? "z" : "") << c.name;
}

// Enter moves on until the last field, where it finishes: from the first of three fields that
// takes three. Shift+Tab in the first field wraps to the last, so a single Enter is then enough.
INSTANTIATE_TEST_SUITE_P(
    Ends, FinishTest,
    ::testing::Values(
        FinishCase{"CtrlEnterInTheFirstField", {kZ, kCtrlEnter}, 1, kCtrlEnter},
        FinishCase{"EnterInTheLastField", {kZ, kEnter, kEnter, kEnter}, 1, kEnter},
        FinishCase{"EnterInTheLastFieldReachedBackwards", {kZ, kShiftTab, kEnter}, 1, kEnter},
        FinishCase{"EscAfterEnter", {kZ, kEnter, kEsc}, -1, kEsc}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, MovesAndTheDirectionEachFieldWasEnteredBy) {
    std::string t[4];
    std::vector<std::pair<int, EntryDirection>> entries;
    Form form(*kit_, 4, 0x31, 0x71);
    form.set_options(FormOptions::UpDownMove);
    // One hook serves all four fields by asking the form which is current. It runs for the
    // starting field too, which is why the list begins with field 0 entered forward.
    auto hook = [&](Form& f) { entries.push_back({f.current(), f.entry_direction(f.current())}); };
    // Two rows of two: 0 1 / 2 3.
    int at[4][2] = {{0, 0}, {0, 20}, {2, 0}, {2, 20}};
    for (int i = 0; i < 4; ++i)
        form.add({.row = at[i][0],
                  .column = at[i][1],
                  .text = &t[i],
                  .picture = "****",
                  .tag = 10 + i,
                  .on_entry = hook});
    // From field 0: Tab to 1, Down to 3, Up to 1, Shift+Tab to 0, Shift+Tab round to 3, Tab round
    // to 0. Up has nowhere to go and records no entry, then Down goes to 2. Up counts as backward
    // and Down as forward.
    keys({kTab, kDown, kUp, kShiftTab, kShiftTab, kTab, kUp, kDown, kCtrlEnter});
    // 10 is the tag of the field to start in. The 1 returned says that the form was finished and
    // is not a tag.
    EXPECT_EQ(run(form, 10), 1);
    using D = EntryDirection;
    std::vector<std::pair<int, EntryDirection>> want = {
        {0, D::Forward},  {1, D::Forward},  {3, D::Forward}, {1, D::Backward},
        {0, D::Backward}, {3, D::Backward}, {0, D::Forward}, {2, D::Forward}};
    EXPECT_EQ(entries, want) << "Up in the top row stays; Down goes to the nearest column";
    // Turns a tag into the index used by current and entry_direction, or -1 if no field has the
    // tag.
    EXPECT_EQ(form.find(12), 2);
    EXPECT_EQ(form.find(99), -1);
}

TEST_F(FormTest, UpAndDownDoNothingWithoutTheOption) {
    std::string a, b;
    Form form(*kit_, 2, 0x31, 0x71);
    form.add({.row = 0, .column = 0, .text = &a, .picture = "****"});
    form.add({.row = 1, .column = 0, .text = &b, .picture = "****"});
    // Down leaves the cursor where it is, so the z goes into the first field.
    keys({kDown, kZ, kCtrlEnter});
    EXPECT_EQ(run(form), 1);
    EXPECT_EQ(a, "z");
    EXPECT_EQ(b, "");
}

TEST_F(FormTest, StuffedKeysAreTypedIntoTheFieldInTheDirectionItWasEnteredFrom) {
    // A picker as an entry hook: it puts its choice in by stuffing keys, then moves on the
    // way the cursor came.
    std::string name, resolution = "a much longer tx", scale;
    int hook_runs = 0;
    auto picker = [&](Form& f) {
        ++hook_runs;
        // Looked up by tag, so the hook still works if fields are added before this one.
        int me = f.find(17);
        // Home and the nine characters overwrite the start of the old text, and Ctrl+U erases the
        // seven left of its sixteen. Without the Ctrl+U the old ending would stay behind the new
        // choice.
        kit_->stuff_key(kHome);
        kit_->stuff_keys("640 x 350");
        kit_->stuff_key(kCtrlU);
        // Moves on the way the cursor was going. With Tab in both cases, Shift+Tab from the field
        // below would be sent straight back and the fields above could not be reached.
        kit_->stuff_key(f.entry_direction(me) == EntryDirection::Backward ? kShiftTab : kTab);
    };
    Form form(*kit_, 3, 0x31, 0x71);
    form.add({.row = 0, .column = 0, .text = &name, .picture = "********", .tag = 1});
    form.add({.row = 1,
              .column = 0,
              .text = &resolution,
              .picture = std::string(16, '*'),
              .tag = 17,
              .start = StartMode::Show,
              .on_entry = picker});
    form.add({.row = 2, .column = 0, .text = &scale, .picture = "####", .tag = 3});
    // Into the picker forward, which moves on to the scale; back into it from there, which
    // moves on to the name.
    keys({kTab, pc::key_for_char('3'), kShiftTab, pc::key_for_char('n'), kCtrlEnter});
    // Tab starts the picker, which moves on to the scale, where the 3 goes. Shift+Tab starts it
    // again from below and it moves on to the name, where the n goes. This works because stuffed
    // keys are read before the ones still queued.
    EXPECT_EQ(run(form), 1);
    EXPECT_EQ(hook_runs, 2);
    EXPECT_EQ(resolution, "640 x 350");
    EXPECT_EQ(scale, "3");
    EXPECT_EQ(name, "n");
}

TEST_F(FormTest, EachFieldPushesTheHelpCategoryAndTheFormPopsIt) {
    kit_->set_help_category(12);
    std::string a, b;
    Form form(*kit_, 2, 0x31, 0x71);
    form.add({.row = 0, .column = 0, .text = &a, .picture = "****", .help_category = 0});
    form.add({.row = 1, .column = 0, .text = &b, .picture = "****", .help_category = 7});
    std::vector<std::pair<int, int>> seen; // current, saved
    feeder_.on_key_wait = [&] {
        seen.push_back({kit_->help_category(), kit_->saved_help_category()});
    };
    // The same form runs twice, ended once by Ctrl+Enter and once by Esc, since both ways out have
    // to put the help category back.
    for (uint16_t last : {kCtrlEnter, kEsc}) {
        seen.clear();
        keys({kTab, kTab, last});
        form.run(1);
        // The saved category stays 12 through all the moves, so a field's category replaces the
        // one before it. If they piled up, the second field would show 0 as saved.
        EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 12}, {7, 12}, {0, 12}}));
        EXPECT_EQ(kit_->help_category(), 12);
        EXPECT_EQ(kit_->saved_help_category(), 0) << "the stack is as it was";
    }
}

TEST_F(FormTest, TheEditedFieldIsDrawnInItsAttributeWithTheCursorShapedByTheMode) {
    // Hidden first, so that the test can tell a cursor shown for the run from one that was visible
    // all along, and can see it hidden again at the end.
    kit_->hide_cursor();
    std::string a = "ab", b = "cd";
    Form form(*kit_, 2, 0x31, 0x71);
    form.set_options(FormOptions::InsertMode);
    form.add({.row = 1, .column = 2, .text = &a, .picture = "****", .start = StartMode::Show});
    form.add({.row = 3, .column = 5, .text = &b, .picture = "****", .start = StartMode::Show});
    struct Seen {
        uint8_t a_attr, b_attr;
        int row, column;
        bool visible;
        uint16_t shape;
    };
    std::vector<Seen> seen;
    feeder_.on_key_wait = [&] {
        auto f = frame();
        pc::Regs r;
        // BIOS call 10h with AH = 3 reads the cursor and returns its shape in CX.
        r.ax = 0x0300;
        pc_->int10(r);
        // The first field is sampled at its first cell and the second at its last, column 5 + 3,
        // which lies beyond its text cd. The attribute must therefore cover the empty places too.
        seen.push_back({f.at(kRow0 + 1, kColumn0 + 2).attr, f.at(kRow0 + 3, kColumn0 + 8).attr,
                        f.cursor_row, f.cursor_column, f.cursor_visible, r.cx});
    };
    keys({kEnd, kTab, kIns, kCtrlEnter});
    EXPECT_EQ(run(form), 1);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].a_attr, 0x71);
    EXPECT_EQ(seen[0].b_attr, 0x31);
    EXPECT_TRUE(seen[0].visible);
    // End puts the cursor after the two letters: column 2 of the field plus 2 is 4.
    EXPECT_EQ(std::pair(seen[1].row, seen[1].column), std::pair(kRow0 + 1, kColumn0 + 4));
    EXPECT_EQ(seen[2].a_attr, 0x31);
    EXPECT_EQ(seen[2].b_attr, 0x71);
    EXPECT_EQ(std::pair(seen[2].row, seen[2].column), std::pair(kRow0 + 3, kColumn0 + 5));
    // Samples 2 and 3 lie on either side of Ins, with the cursor in the same field, so the change
    // of mode alone explains a new shape.
    EXPECT_NE(seen[2].shape, seen[3].shape) << "Ins changes the cursor's shape";
    EXPECT_TRUE(kit_->cursor_hidden()) << "the cursor is as it was before the run";
}

} // namespace
} // namespace kit::test
