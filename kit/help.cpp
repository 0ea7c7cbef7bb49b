/*
 * Runs the help window, keeping control until it closes. set_up resolves the help file's path and
 * hooks run into the kit; run opens the window, looks the category up in the file's index and
 * hands the text's offset to show_page. After that, keys and mouse events, reduced to one key
 * code, move the selection, turn pages, follow cross-references or step back. PageView holds the
 * state of the page on the screen for one opening, while the history ring in Help lasts from one
 * opening to the next. Guard objects put back the cursor, pointer, window and category.
 */
#include "kit/help.h"

#include "io/text.h"
#include "kit/help_file.h"
#include "kit/kit.h"
#include "pc/dos/dos.h"
#include "pc/keycodes.h"
#include "pc/pc.h"

#include <algorithm>
#include <cstdlib>

namespace kit {

namespace hf = help_format;

namespace {

constexpr const char* kTitle = "[ Help ]";
constexpr const char* kNoCategory = "No help category defined.";
constexpr const char* kFileNotFound = "Help file not found:    ";
constexpr const char* kCategoryNotFound = "Help category not found:   ";
constexpr const char* kCannotRead = "Cannot read the help file ";
constexpr const char* kPrompt = "\nPress a key to continue.";
constexpr const char* kPreviousLabel = "PgUp";
constexpr const char* kNextLabel = "PgDn";
constexpr const char* kQuitLabel = "Quit";
constexpr int kLabelInset = 3; // cells between a corner and its label
constexpr int kLabelWidth = 4;

// The pointer shown while help is open, also over a picture's help; as it was afterwards.
class ShownPointer {
public:
    // showed_ is true only when the pointer was hidden at the start, so the destructor hides it
    // only if this object showed it.
    explicit ShownPointer(Kit& kit) : kit_(kit), showed_(!kit.mouse().shown()) {
        if (showed_)
            kit_.mouse().show();
    }
    ~ShownPointer() {
        if (showed_)
            kit_.mouse().hide();
    }
    ShownPointer(const ShownPointer&) = delete;
    ShownPointer& operator=(const ShownPointer&) = delete;

private:
    Kit& kit_;
    bool showed_;
};

// A three-byte control sequence to put in front of printed text; the attribute travels in it as a
// raw byte.
std::string attr_code(uint8_t attr) {
    return {ctl::kEscape, ctl::kSetAttr, char(attr)};
}

// The cursor's place and look, put back when help closes.
class SavedCursor {
public:
    explicit SavedCursor(Kit& kit) : kit_(kit), at_(kit.cursor()), hidden_(kit.cursor_hidden()) {}
    ~SavedCursor() {
        kit_.set_cursor(at_);
        if (hidden_)
            kit_.hide_cursor();
        else
            kit_.show_cursor();
    }
    SavedCursor(const SavedCursor&) = delete;
    SavedCursor& operator=(const SavedCursor&) = delete;

private:
    Kit& kit_;
    CursorPos at_;
    bool hidden_;
};

// Closes help's window and puts back the help category that was current before it.
class HelpWindowCloser {
public:
    // Build it only once the window is open, as the destructor closes a window unconditionally.
    HelpWindowCloser(Kit& kit, uint16_t category) : kit_(kit), category_(category) {}
    ~HelpWindowCloser() {
        kit_.close_window();
        kit_.set_help_category(category_);
    }
    HelpWindowCloser(const HelpWindowCloser&) = delete;
    HelpWindowCloser& operator=(const HelpWindowCloser&) = delete;

private:
    Kit& kit_;
    uint16_t category_;
};

bool is_monochrome(AdapterClass adapter) {
    switch (adapter) {
    case AdapterClass::Mda:
    case AdapterClass::EgaMono:
    case AdapterClass::McgaMono:
    case AdapterClass::VgaMono:
    case AdapterClass::Hercules:
    case AdapterClass::HerculesPlus: return true;
    default: return false;
    }
}

// A colour attribute as a monochrome display can show it: light grey backgrounds become
// reverse video, bright foregrounds bright, everything else normal.
uint8_t monochrome(uint8_t attr) {
    // The mask drops the top bit, so 70h and F0h both count as light grey. Of the default
    // attributes, 70h stays 70h, 3Fh (bit 3 set) becomes 0Fh and 31h becomes 07h.
    if ((attr >> 4 & 0x07) == 0x07)
        return 0x70;
    return (attr & 0x08) ? 0x0F : 0x07;
}

} // namespace

// selected is an index into references, or -1 when the page has none; show_page sets both anew for
// each page it draws.
struct Help::PageView {
    uint64_t category_start = 0; // page 0 of the category shown
    int number = 0;              // the page's number in it
    std::vector<HelpReference> references;
    int selected = -1;
    bool has_next = false;
};

Help::Help(Kit& kit) : kit_(kit) {}

// The handler holds this object's address, so it has to leave the kit before the object does.
// enabled() is true only after a set_up that installed it.
Help::~Help() {
    if (enabled())
        kit_.set_help_handler(nullptr);
}

bool Help::set_up(const HelpSetup& setup) {
    setup_ = setup;
    if (is_monochrome(kit_.adapter_class()))
        for (uint8_t* attr : {&setup_.window_attr, &setup_.border_attr, &setup_.text_attr,
                              &setup_.reference_attr, &setup_.selected_attr})
            *attr = monochrome(*attr);
    // The path and handler of an earlier set_up go first, so a return of false below leaves help
    // off instead of running on the old file.
    path_.clear();
    kit_.set_help_handler(nullptr);
    const std::string name = io::ascii_upper(setup.file_name);
    if (name.empty())
        return false;
    std::optional<std::string> found = kit_.pc().dos().search_path(name);
    // A path of more than 80 characters is treated like a file that was not found.
    if (!found || found->size() > kMaxPath)
        return false;
    path_ = *found;
    kit_.set_help_key(setup.key);
    kit_.set_help_handler([this] { run(); });
    return true;
}

// Call it while help is closed: run opens the window from a copy of place_, but show_page, select
// and key_for_mouse read place_ itself and would no longer match the window on the screen.
void Help::set_window(int top, int left, int bottom, int right, BorderStyle border) {
    place_.top = top;
    place_.left = left;
    place_.bottom = bottom;
    place_.right = right;
    place_.border = border;
}

// A ring of 16: the first page goes to slot 0, as the top starts at -1, and after slot 15 the next
// one overwrites slot 0, the oldest. The count stops at 16.
void Help::record(uint64_t start) {
    history_top_ = (history_top_ + 1) % kHistory;
    history_[size_t(history_top_)] = start;
    history_count_ = std::min(history_count_ + 1, kHistory);
}

// The message replaces the page in the window, and nothing here brings it back: the caller either
// closes help or calls show_page again.
void Help::message(WindowId window, const std::string& text, BeepAt beep) {
    kit_.print(attr_code(setup_.window_attr));
    kit_.clear_window(window);
    kit_.clear_border_text(window, BorderEdge::Bottom);
    kit_.hide_cursor();
    kit_.print(attr_code(setup_.text_attr) + text);
    if (beep == BeepAt::BeforePrompt)
        kit_.beep();
    kit_.print(kPrompt);
    if (beep == BeepAt::AfterPrompt)
        kit_.beep();
    kit_.get_key();
}

// An index out of range is ignored, so callers need not check for an empty page: there End asks
// for -1 and show_page asks for 0, and both do nothing.
void Help::select(WindowId window, PageView& view, int to) {
    if (to < 0 || to >= int(view.references.size()))
        return;
    if (view.selected >= 0) {
        // The old selection is repainted before the new one, so choosing the reference already
        // selected still ends in the selected attribute.
        const HelpReference& was = view.references[size_t(view.selected)];
        kit_.print_at(window, was.row, was.column, was.shown, setup_.reference_attr);
    }
    view.selected = to;
    const HelpReference& now = view.references[size_t(to)];
    kit_.print_at(window, now.row, now.column, now.shown, setup_.selected_attr);
    // The cursor marks the selection, which may look no different from the others.
    kit_.set_cursor({place_.top + 1 + now.row, place_.left + 1 + now.column});
    kit_.show_cursor();
}

// The page is read before anything is drawn or recorded, so a failed read leaves the window, the
// view and the history as they were. remember is false when stepping back, where the page is in
// the history already.
void Help::show_page(WindowId window, HelpFile& file, PageView& view, uint64_t start, int number,
                     bool remember) {
    const HelpPageText page = file.read_page(start);
    if (file.failed())
        return; // the caller says so; a page cut short is not shown as whole
    kit_.print(attr_code(setup_.window_attr));
    kit_.clear_window(window);
    kit_.clear_border_text(window, BorderEdge::Bottom);
    kit_.hide_cursor();
    if (remember)
        record(start);
    view.number = number;
    view.references.clear();
    // The old index must go before select runs below, or select would take it for a reference of
    // the new page and repaint that.
    view.selected = -1;
    // The interior lies between the two borders: corners 0 and 79 give 78 columns, and 0 and 24
    // give 23 rows. Page rows beyond a smaller window are not drawn, and their references are not
    // collected.
    const int columns = place_.right - place_.left - 1;
    const int rows = place_.bottom - place_.top - 1;
    HelpLineLook look{setup_.text_attr, setup_.reference_attr, columns, hf::kPageCrossReferences};
    for (int r = 0; r < int(page.rows.size()) && r < rows; ++r) {
        // The limit of 32 holds for the page, so each line gets what the earlier ones left: after
        // 30 references the next line may add 2.
        look.references_left = hf::kPageCrossReferences - int(view.references.size());
        HelpLine line = lay_out_help_line(page.rows[size_t(r)], look);
        kit_.move_cursor(r, 0);
        kit_.print(line.print);
        for (HelpReference& ref : line.references) {
            // The row is filled in here, as the layout sees a single line. Adding the lines from
            // the top down keeps references of one row side by side, which horizontal_move relies
            // on.
            ref.row = r;
            view.references.push_back(std::move(ref));
        }
    }
    kit_.print(attr_code(setup_.text_attr));
    const int width = place_.right - place_.left + 1;
    if (number > 0)
        kit_.border_text(window, BorderEdge::Bottom, kLabelInset, kPreviousLabel,
                         setup_.border_attr);
    if (page.has_next)
        kit_.border_text(window, BorderEdge::Bottom,
                         width - 1 - kLabelInset - int(std::string_view(kNextLabel).size()),
                         kNextLabel, setup_.border_attr);
    if (kit_.mouse().present())
        kit_.border_text(window, BorderEdge::Bottom, (width - kLabelWidth) / 2, kQuitLabel,
                         setup_.border_attr);
    view.has_next = page.has_next;
    select(window, view, 0);
}

// Turns a mouse event into a key code so that run handles both kinds of input in one switch. A
// click on a reference also moves the selection.
uint16_t Help::key_for_mouse(WindowId window, PageView& view, const MouseEvent& m) {
    if (m.kind == MouseEvent::Kind::Wheel)
        return m.notches < 0 ? pc::key::kPgUp : pc::key::kPgDn;
    if (m.kind != MouseEvent::Kind::Click)
        return 0;
    if (m.row == place_.bottom) {
        const int width = place_.right - place_.left + 1;
        auto on = [&](int at) { return m.column >= at && m.column < at + kLabelWidth; };
        // The page labels answer only under the conditions on which show_page draws them: PgUp
        // after page 0, PgDn when a later page follows.
        if (view.number > 0 && on(place_.left + kLabelInset))
            return pc::key::kPgUp;
        if (view.has_next && on(place_.right - kLabelInset - kLabelWidth + 1))
            return pc::key::kPgDn;
        if (on(place_.left + (width - kLabelWidth) / 2))
            return pc::key::kEsc;
        return 0;
    }
    auto at = kit_.interior_cell(window, m);
    if (!at)
        return 0;
    for (int i = 0; i < int(view.references.size()); ++i) {
        const HelpReference& r = view.references[size_t(i)];
        // The right end is exclusive: a reference at column 10 with 5 characters shown takes
        // clicks in columns 10 to 14.
        if (r.row == at->row && at->column >= r.column &&
            at->column < r.column + int(r.shown.size())) {
            // Selection comes first because run's Enter follows view.selected, not the place of
            // the click.
            select(window, view, i);
            return pc::key::kEnter;
        }
    }
    return 0;
}

namespace {

// The cross-reference Up or Down goes to: on the nearest row above or below that has one,
// the one closest in column.
int vertical_move(const std::vector<HelpReference>& refs, int from, int direction) {
    // from must be a valid index. run sees to that by calling only when the page has references,
    // as show_page has then selected one.
    const HelpReference& at = refs[size_t(from)];
    int best = from;
    for (int i = 0; i < int(refs.size()); ++i) {
        const HelpReference& r = refs[size_t(i)];
        // The product is positive only on the wanted side: going up (-1) from row 5, row 3 gives 2
        // and is considered, row 7 gives -2 and row 5 gives 0, so both are passed over.
        if ((r.row - at.row) * direction <= 0)
            continue;
        // from itself never passes the test above, so best == from means that no candidate has
        // been found yet; if none turns up, the selection stays put.
        if (best == from) {
            best = i;
            continue;
        }
        const HelpReference& b = refs[size_t(best)];
        // Negative when r is nearer in rows: from row 5, a candidate on row 7 against a best on
        // row 9 gives 2 - 4 = -2 and wins. On equal rows and equal column distance the earlier
        // reference stays.
        const int row_gain = std::abs(r.row - at.row) - std::abs(b.row - at.row);
        if (row_gain < 0 ||
            (row_gain == 0 && std::abs(r.column - at.column) < std::abs(b.column - at.column)))
            best = i;
    }
    return best;
}

// Left or Right along the row; nothing past its ends.
int horizontal_move(const std::vector<HelpReference>& refs, int from, int direction) {
    const int to = from + direction;
    if (to < 0 || to >= int(refs.size()) || refs[size_t(to)].row != refs[size_t(from)].row)
        return from;
    return to;
}

} // namespace

void Help::run() {
    // The guards are undone in reverse order: the window closes first, then the pointer is hidden
    // if need be, and the cursor is put back last, after everything that moves it.
    SavedCursor cursor(kit_);
    ShownPointer pointer(kit_);
    // Taken before pre_help runs, so a category set there is undone too when help closes.
    const uint16_t category_before = kit_.help_category();
    WindowPlace place = place_;
    place.border_attr = setup_.border_attr;
    place.text_attr = setup_.window_attr;
    const std::optional<WindowId> window = kit_.open_window(place);
    if (!window)
        return; // no room for what lies under it: help does not open
    kit_.set_title(*window, kTitle, TitleAlign::Centre, setup_.border_attr);
    if (setup_.pre_help)
        setup_.pre_help();

    // Every way out closes the window, the end of the program on the disk's Abort included.
    HelpWindowCloser closer(kit_, category_before);

    const uint16_t category = kit_.effective_help_category();
    if (category == 0) {
        message(*window, kNoCategory, BeepAt::BeforePrompt);
        return;
    }
    auto opened = kit_.pc().dos().open(path_, pc::dos::OpenMode::Read);
    if (!opened) {
        message(*window, kFileNotFound + path_, BeepAt::BeforePrompt);
        return;
    }
    // source and file keep references, to this handle and to source, so the three must stay in
    // this order and in this scope.
    pc::dos::File& handle = *opened;
    handle.set_buffer_size(4096);
    DosHelpSource source(handle);
    HelpFile file(source);
    // Once the disk fails to give part of the file, nothing more of it is shown.
    auto unreadable = [&] {
        if (!file.failed())
            return false;
        message(*window, kCannotRead + path_ + ".", BeepAt::BeforePrompt);
        return true;
    };
    std::optional<hf::IndexRecord> found;
    // A file without the header mark is not searched; found stays empty, and the user is told that
    // the category was not found.
    if (file.read_header())
        found = file.find(int16_t(category));
    // Asked before found is looked at, because a disk failure during the search also leaves it
    // empty and would pass for a missing category.
    if (unreadable())
        return;
    if (!found) {
        // Index numbers are signed, so the message shows the number as it was searched for:
        // category 65535 appears as -1.
        message(*window, kCategoryNotFound + std::to_string(int16_t(category)),
                BeepAt::AfterPrompt);
        return;
    }

    PageView view;
    view.category_start = found->offset;
    show_page(*window, file, view, view.category_start, 0, true);
    for (;;) {
        // show_page, find and find_page return quietly when the disk fails, so this one check,
        // made before each wait for input, reports it for all the cases below.
        if (unreadable())
            return;
        const Input input = kit_.get_input();
        const uint16_t key =
            input.mouse ? key_for_mouse(*window, view, *input.mouse) : canonical_key(input.key);
        const int refs = int(view.references.size());
        switch (key) {
        case pc::key::kEsc: return;
        case pc::key::kUp:
        case pc::key::kDown:
            if (refs > 0)
                select(*window, view,
                       vertical_move(view.references, view.selected, key == pc::key::kUp ? -1 : 1));
            break;
        case pc::key::kLeft:
        case pc::key::kRight:
            if (refs > 0)
                select(*window, view,
                       horizontal_move(view.references, view.selected,
                                       key == pc::key::kLeft ? -1 : 1));
            break;
        case pc::key::kHome: select(*window, view, 0); break;
        case pc::key::kEnd: select(*window, view, refs - 1); break;
        case pc::key::kEnter: {
            if (refs == 0)
                break;
            const std::string name = view.references[size_t(view.selected)].name;
            const auto target = file.find(name);
            if (file.failed())
                break; // said at the top of the loop
            if (target) {
                view.category_start = target->offset;
            } else {
                // category_start keeps its value here, so after the message the current category
                // is shown again from its page 0, whichever page was left.
                message(*window, kCategoryNotFound + name, BeepAt::AfterPrompt);
            }
            show_page(*window, file, view, view.category_start, 0, true);
            break;
        }
        case pc::key::kPgDn:
        case pc::key::kPgUp: {
            const int wanted = view.number + (key == pc::key::kPgDn ? 1 : -1);
            if (wanted < 0)
                break;
            // The file has no links backwards, so either direction counts pages again from
            // category_start.
            const HelpFile::PageAt at = file.find_page(view.category_start, wanted);
            // Past the end find_page gives the last page: on last page 2, PgDn asks for 3 and gets
            // 2, and nothing is redrawn or recorded.
            if (at.number != view.number)
                show_page(*window, file, view, at.start, at.number, true);
            break;
        }
        case pc::key::kAltF1:
            // The top entry is the page on the screen, so going back takes at least two.
            if (history_count_ > 1) {
                // One slot back around the ring: from 0, (0 + 15) % 16 gives 15. The page left is
                // dropped from the history.
                history_top_ = (history_top_ + kHistory - 1) % kHistory;
                --history_count_;
                // The history holds page starts, not category starts, so the page returned to
                // becomes page 0 and later page turns count from it.
                view.category_start = history_[size_t(history_top_)];
                show_page(*window, file, view, view.category_start, 0, false);
            }
            break;
        default: break; // F1 among them: help is open already
        }
    }
}

} // namespace kit
