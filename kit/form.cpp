/*
 * Runs an entry form: keys are edited into private copies of the callers' texts, which are written
 * back only on a successful finish. run() loads the copies, enters the first field and loops;
 * edit_key() changes the current field and returns a Step, and run() acts on that Step by
 * redrawing, moving or ending. Moves between fields go through leave(), which may refuse, and then
 * enter(). These two also pop and push the help category, so they must stay paired. current_,
 * position_ and insert_ are shared by the key and mouse paths.
 */
#include "kit/form.h"

#include "kit/kit.h"
#include "pc/keycodes.h"
#include "pc/pc.h"

#include <algorithm>
#include <cstdlib>

namespace kit {

namespace {

// Cursor shapes (start and end scan line): an underline while inserting, a block while
// overwriting.
constexpr uint16_t kInsertShape = 0x0D0E;
constexpr uint16_t kOverwriteShape = 0x000F;

constexpr uint8_t kCtrlEnterChar = 0x0A; // also a terminal's LF
constexpr uint8_t kBackspaceChar = 0x08;
constexpr uint8_t kTabChar = 0x09;
constexpr uint8_t kCtrlUChar = 0x15;

// The cursor's place and shape, put back when a run ends.
struct SavedCursor {
    uint16_t shape = 0;
    CursorPos at;
};

// BIOS function 03h returns the shape in CX and the row and column in DH and DL; BH stays 0, so
// page 0 is asked.
SavedCursor save_cursor(pc::Pc& pc) {
    pc::Regs r;
    r.ax = 0x0300;
    pc.int10(r);
    return {r.cx, {r.dh(), r.dl()}};
}

void set_cursor_shape(pc::Pc& pc, uint16_t shape) {
    pc::Regs r;
    r.ax = 0x0100;
    r.cx = shape;
    pc.int10(r);
}

// Empty text counts as blank too.
bool blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

} // namespace

Form::Form(Kit& kit, int field_count, uint8_t field_attr, uint8_t edit_attr)
    : kit_(kit), window_(kit.active_window()), capacity_(field_count), field_attr_(field_attr),
      edit_attr_(edit_attr) {
    // add() never goes beyond this count, so the vector does not reallocate and references to
    // fields stay valid while hooks run. A negative count reserves nothing and makes add() refuse
    // everything.
    fields_.reserve(std::size_t(std::max(field_count, 0)));
}

bool Form::add(FormField field) {
    if (int(fields_.size()) >= capacity_ || field.text == nullptr || field.picture.empty())
        return false;
    fields_.push_back({std::move(field), {}, {}, EntryDirection::Forward, false});
    return true;
}

int Form::find(int tag) const {
    for (int i = 0; i < int(fields_.size()); ++i)
        if (fields_[std::size_t(i)].def.tag == tag)
            return i;
    return -1;
}

void Form::draw(int index, bool editing) {
    const Field& f = fields_[std::size_t(index)];
    std::string cells = f.text;
    // Padded to the full width so that characters just erased disappear from the screen: "ABC" in
    // an 8-wide field is drawn with five blanks after it.
    cells.resize(std::size_t(f.capacity()), ' ');
    kit_.print_at(*window_, f.def.row, f.def.column, cells, editing ? edit_attr_ : field_attr_);
}

void Form::place_cursor() {
    auto info = kit_.window_info(*window_);
    if (!info || current_ < 0)
        return;
    const Field& f = fields_[std::size_t(current_)];
    // The 1 added to row and column steps over the window's border.
    kit_.set_cursor(
        {info->place.top + 1 + f.def.row, info->place.left + 1 + f.def.column + position_});
    set_cursor_shape(kit_.pc(), insert_ ? kInsertShape : kOverwriteShape);
}

void Form::click(const MouseEvent& event) {
    // Only while the form's window is on top, not under a window one of its hooks opened.
    if (event.kind != MouseEvent::Kind::Click || !window_ || current_ < 0 ||
        kit_.active_window() != window_)
        return;
    auto at = kit_.interior_cell(*window_, event);
    if (!at)
        return;
    for (int i = 0; i < int(fields_.size()); ++i) {
        const Field& f = fields_[std::size_t(i)];
        if (f.def.row != at->row || at->column < f.def.column ||
            at->column >= f.def.column + f.capacity())
            continue;
        if (i != current_) {
            // Validation can refuse the move, and then the click is dropped and the cursor stays
            // where leave() put it.
            if (!leave())
                return;
            enter(i, EntryDirection::Forward);
        }
        // Within the text, never past its end.
        const Field& now = fields_[std::size_t(current_)];
        // For "ABC" in an 8-wide field at column 11, a click at column 17 gives min(6, 3, 7) = 3,
        // just after the C.
        position_ = std::min(
            {at->column - now.def.column, int(now.text.size()), std::max(now.capacity() - 1, 0)});
        place_cursor();
        return;
    }
}

void Form::enter(int index, EntryDirection direction) {
    current_ = index;
    Field& f = fields_[std::size_t(index)];
    f.entered = direction;
    position_ = 0;
    // Ins lasts only for the current visit; each entry starts again from the form's option.
    insert_ = has(options_, FormOptions::InsertMode);
    kit_.push_help_category();
    kit_.set_help_category(f.def.help_category);
    draw(index, true);
    place_cursor();
    if (f.def.on_entry) {
        // A copy, so that the hook may not pull the function from under itself.
        auto hook = f.def.on_entry;
        hook(*this);
        // The hook may have moved the cursor, so it is placed again.
        place_cursor();
    }
}

// Trims, then validates the trimmed text, and only on success redraws the field as idle and pops
// its help category. current_ is left alone, so after true the caller must enter a field or end
// the run.
bool Form::leave() {
    Field& f = fields_[std::size_t(current_)];
    // For an all-blank text the search returns npos, and the minimum turns that into the whole
    // length, so everything is erased.
    if (f.def.flags & field_flag::kTrimLeading)
        f.text.erase(0, std::min(f.text.size(), f.text.find_first_not_of(' ')));
    if (f.def.validate) {
        int n = f.def.validate(f.text);
        if (n >= 1) {
            position_ = std::min(n - 1, int(f.text.size()));
            draw(current_, true);
            place_cursor();
            return false;
        }
    }
    draw(current_, false);
    kit_.pop_help_category();
    return true;
}

// Checks from `from` on only, since earlier characters have not moved. The capacity test comes
// first because it guards the index into the picture.
bool Form::fits(const std::string& candidate, int from) const {
    const Field& f = fields_[std::size_t(current_)];
    for (int i = std::max(from, 0); i < int(candidate.size()); ++i)
        if (i >= f.capacity() ||
            !picture_accepts(f.def.picture[std::size_t(i)], uint8_t(candidate[std::size_t(i)])))
            return false;
    return true;
}

void Form::type_char(uint8_t ch, bool replace) {
    Field& f = fields_[std::size_t(current_)];
    if (position_ >= f.capacity() || !picture_accepts(f.def.picture[std::size_t(position_)], ch)) {
        kit_.beep();
        return;
    }
    // The edit is made on a copy and stored only if it fits, so a refused key leaves text and
    // cursor as they were.
    std::string candidate = f.text;
    // With "ABC" armed for replacement, typing Z gives "Z"; without it, overwrite mode gives
    // "ZBC".
    if (replace && position_ == 0)
        candidate.clear();
    if (insert_) {
        if (int(candidate.size()) >= f.capacity()) {
            kit_.beep();
            return;
        }
        candidate.insert(std::size_t(position_), 1, char(ch));
    } else if (position_ < int(candidate.size())) {
        candidate[std::size_t(position_)] = char(ch);
    } else {
        candidate.push_back(char(ch));
    }
    // In insert mode the characters after the cursor have moved right by one, and each must suit
    // its new picture position.
    if (!fits(candidate, position_)) {
        kit_.beep();
        return;
    }
    f.text = std::move(candidate);
    ++position_;
}

void Form::erase_at(int at) {
    Field& f = fields_[std::size_t(current_)];
    std::string candidate = f.text;
    candidate.erase(std::size_t(at), 1);
    // What moves left must suit its new positions.
    if (!fits(candidate, at)) {
        kit_.beep();
        return;
    }
    f.text = std::move(candidate);
    // Del passes the cursor's own position, so the cursor stays. Backspace passes the one before
    // it, so the cursor steps left: in "ABCD" at 3 it leaves "ABD" with the cursor at 2.
    position_ = at;
}

Form::Step Form::edit_key(uint16_t raw) {
    Field& f = fields_[std::size_t(current_)];
    bool replace = f.replace_armed;
    // Any key disarms replacement, even one that changes nothing, so an arrow key followed by Home
    // keeps the old text.
    f.replace_armed = false;
    uint16_t key = canonical_key(raw);
    uint8_t ch = uint8_t(key);
    int length = int(f.text.size());
    bool up_down = has(options_, FormOptions::UpDownMove);
    // Tested on the character alone, whatever the scan code, and before the switch on whole key
    // codes.
    if (ch == kCtrlEnterChar)
        return Step::Finish;
    switch (key) {
    case pc::key::kEsc: return Step::Escape;
    case pc::key::kEnter: return current_ + 1 == int(fields_.size()) ? Step::Finish : Step::Next;
    case pc::key::kShiftTab: return Step::Previous;
    case pc::key::kUp: return up_down ? Step::Up : Step::Stay;
    case pc::key::kDown: return up_down ? Step::Down : Step::Stay;
    case pc::key::kLeft: position_ = std::max(position_ - 1, 0); return Step::Stay;
    case pc::key::kRight: position_ = std::min(position_ + 1, length); return Step::Stay;
    case pc::key::kHome: position_ = 0; return Step::Stay;
    case pc::key::kEnd: position_ = length; return Step::Stay;
    case pc::key::kIns: insert_ = !insert_; return Step::Stay;
    case pc::key::kDel:
        if (position_ < length)
            erase_at(position_);
        return Step::Stay;
    default: break;
    }
    // These are also matched by character only. Shift+Tab and the cursor keys have already
    // returned above.
    switch (ch) {
    case kTabChar: return Step::Next;
    case kBackspaceChar:
        if (position_ > 0)
            erase_at(position_ - 1);
        return Step::Stay;
    // Keeps what stands before the cursor and drops the rest.
    case kCtrlUChar: f.text.resize(std::size_t(position_)); return Step::Stay;
    default: break;
    }
    if (is_printable(ch))
        type_char(ch, replace);
    return Step::Stay;
}

int Form::neighbour(Step step) const {
    int n = int(fields_.size());
    if (step == Step::Next)
        return (current_ + 1) % n;
    if (step == Step::Previous)
        return (current_ + n - 1) % n;
    // The nearest row above or below, and in it the nearest column.
    const FormField& from = fields_[std::size_t(current_)].def;
    // current_ doubles as "none found yet", which works because the current field has dy 0 and is
    // skipped. From row 5, column 10, going Down among (7,0), (6,30) and (6,12) ends at (6,12).
    // Full ties keep the earlier field.
    int best = current_;
    for (int i = 0; i < n; ++i) {
        const FormField& to = fields_[std::size_t(i)].def;
        int dy = to.row - from.row;
        if (step == Step::Up ? dy >= 0 : dy <= 0)
            continue;
        if (best == current_) {
            best = i;
            continue;
        }
        const FormField& b = fields_[std::size_t(best)].def;
        int best_dy = std::abs(b.row - from.row);
        if (std::abs(dy) < best_dy ||
            (std::abs(dy) == best_dy &&
             std::abs(to.column - from.column) < std::abs(b.column - from.column)))
            best = i;
    }
    return best;
}

// Needed besides leave() because fields the cursor never entered have not been checked. Blank
// required fields are looked for across the whole form before any validation runs.
std::optional<std::pair<int, int>> Form::refusal() {
    for (int i = 0; i < int(fields_.size()); ++i) {
        const Field& f = fields_[std::size_t(i)];
        if ((f.def.flags & field_flag::kRequired) && blank(f.text))
            return std::pair{i, 0};
    }
    for (int i = 0; i < int(fields_.size()); ++i) {
        const Field& f = fields_[std::size_t(i)];
        if (f.def.validate)
            if (int n = f.def.validate(f.text); n >= 1)
                return std::pair{i, std::min(n - 1, int(f.text.size()))};
    }
    return std::nullopt;
}

void Form::hand_back() {
    for (Field& f : fields_) {
        std::string text = f.text;
        // For an all-blank text npos + 1 wraps to 0, so the whole text is erased.
        if (f.def.flags & field_flag::kTrimTrailing)
            text.erase(text.find_last_not_of(' ') + 1);
        // The comparison is with the text as shown, already cut to the field's width. A longer
        // caller's text that was not edited is therefore not shortened, and a Blank field left
        // empty keeps the caller's old text.
        if (text != f.start_text)
            *f.def.text = text;
    }
}

int Form::run(int start_tag) {
    ending_key_ = 0;
    if (!window_ || fields_.empty() || !kit_.window_info(*window_)) {
        // The result is -1 as for Esc, but the last error None tells the two apart.
        kit_.set_last_error(KitError::None);
        return -1;
    }
    for (Field& f : fields_) {
        f.text = f.def.start == StartMode::Blank ? std::string()
                                                 : f.def.text->substr(0, std::size_t(f.capacity()));
        f.replace_armed = f.def.start == StartMode::Replace;
        f.entered = EntryDirection::Forward;
        f.start_text = f.text;
    }
    for (int i = 0; i < int(fields_.size()); ++i)
        draw(i, false);
    SavedCursor saved = save_cursor(kit_.pc());
    // An unknown tag gives -1, which becomes the first field.
    int start = std::max(find(start_tag), 0);
    enter(start, EntryDirection::Forward);

    // Clicks met while the form (or its key function) waits for a key move the cursor.
    struct ClickHandler {
        Kit& kit;
        Kit::MouseHandler before;
        // Puts the earlier handler back when run() returns, since the one installed here captures
        // this form.
        ~ClickHandler() { kit.set_mouse_handler(std::move(before)); }
    } handler{kit_, kit_.set_mouse_handler([this](const MouseEvent& e) { click(e); })};
    int result = 0;
    while (result == 0) {
        uint16_t key = next_key_ ? next_key_() : kit_.get_key();
        Step step = edit_key(key);
        switch (step) {
        case Step::Stay:
            draw(current_, true);
            place_cursor();
            break;
        case Step::Next:
        case Step::Previous:
        case Step::Up:
        case Step::Down: {
            int to = neighbour(step);
            // With a single field, or no field above or below, the target is the current one, and
            // the key does nothing, not even validate.
            if (to != current_ && leave())
                enter(to, step == Step::Previous || step == Step::Up ? EntryDirection::Backward
                                                                     : EntryDirection::Forward);
            break;
        }
        case Step::Finish:
            if (!leave())
                break;
            if (auto refused = refusal()) {
                // leave() has already popped the help category, and entering again pushes it back.
                // The position is set afterwards because enter() resets it to 0.
                enter(refused->first, EntryDirection::Forward);
                position_ = refused->second;
                place_cursor();
                break;
            }
            hand_back();
            ending_key_ = key;
            result = 1;
            break;
        case Step::Escape:
            // Does not go through leave(), so validation cannot hold the user in the form. The one
            // category pushed by the last enter() is popped by hand.
            for (int i = 0; i < int(fields_.size()); ++i) {
                fields_[std::size_t(i)].text = fields_[std::size_t(i)].start_text;
                draw(i, false);
            }
            kit_.pop_help_category();
            ending_key_ = key;
            result = -1;
            break;
        }
    }
    // From here on place_cursor() and click() do nothing, as no field is being edited.
    current_ = -1;
    set_cursor_shape(kit_.pc(), saved.shape);
    kit_.set_cursor(saved.at);
    kit_.set_last_error(result == 1 ? KitError::None : KitError::Escape);
    return result;
}

} // namespace kit
