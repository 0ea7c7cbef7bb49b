#include "kit/kit.h"

#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/speaker.h"

namespace kit {

namespace {

// The cursor start register's bit 5 switches the cursor off.
constexpr uint16_t kHiddenCursorShape = 0x2000;

AdapterClass from_pc_adapter(pc::Adapter adapter) {
    switch (adapter) {
    case pc::Adapter::VgaColour: return AdapterClass::VgaColour;
    case pc::Adapter::EgaColour: return AdapterClass::EgaColour;
    case pc::Adapter::VgaMono: return AdapterClass::VgaMono;
    case pc::Adapter::EgaMono: return AdapterClass::EgaMono;
    case pc::Adapter::Mcga: return AdapterClass::McgaColour;
    case pc::Adapter::Cga: return AdapterClass::Cga;
    case pc::Adapter::Mda: return AdapterClass::Mda;
    case pc::Adapter::Hercules: return AdapterClass::Hercules;
    case pc::Adapter::None: return AdapterClass::None;
    }
    return AdapterClass::None;
}

// Display combination codes of interrupt 10h AX=1A00h (BL: active display).
std::optional<AdapterClass> from_display_code(uint8_t code) {
    switch (code) {
    case 0x00: return AdapterClass::None;
    case 0x01: return AdapterClass::Mda;
    case 0x02: return AdapterClass::Cga;
    case 0x04: return AdapterClass::EgaColour;
    case 0x05: return AdapterClass::EgaMono;
    case 0x07: return AdapterClass::VgaMono;
    case 0x08: return AdapterClass::VgaColour;
    case 0x0B: return AdapterClass::McgaMono;
    case 0x0C: return AdapterClass::McgaColour;
    default: return std::nullopt;
    }
}

} // namespace

AdapterClass detect_adapter_class(pc::Pc& pc) {
    // A VGA or MCGA BIOS answers the display combination call with AL = 1Ah.
    pc::Regs dcc;
    dcc.ax = 0x1A00;
    pc.int10(dcc);
    if (dcc.al() == 0x1A) {
        if (auto found = from_display_code(dcc.bl()))
            return *found;
    }
    // An EGA BIOS answers the EGA information call by changing BL (BH: 1 mono).
    pc::Regs ega;
    ega.ax = 0x1200;
    ega.bx = 0x0010;
    pc.int10(ega);
    if (ega.bl() != 0x10)
        return ega.bh() == 0 ? AdapterClass::EgaColour : AdapterClass::EgaMono;
    // Older cards (and a BIOS that answers neither call) are known by what the PC holds.
    return from_pc_adapter(pc.adapter());
}

Kit::Kit(pc::Pc& pc) : pc_(pc), screen_(pc) {
    adapter_class_ = detect_adapter_class(pc_);
    has_xms_ = pc_.xms() != nullptr;
    pc::Regs r;
    r.ax = 0x0300;
    pc_.int10(r);
    start_cursor_shape_ = r.cx;
    shown_cursor_shape_ = (r.cx & kHiddenCursorShape) ? 0x0D0E : r.cx;
    critical_ = std::make_unique<CriticalErrorBox>(*this);
    mouse_ = std::make_unique<Mouse>(*this);
}

Kit::~Kit() {
    mouse_.reset();
    critical_.reset();
    pc::Regs shape;
    shape.ax = 0x0100;
    shape.cx = start_cursor_shape_;
    pc_.int10(shape);
}

bool Kit::key_ready() {
    return pc_.key_ready();
}

Input Kit::get_input() {
    for (;;) {
        if (auto event = mouse_->take_event())
            return {0, event};
        if (!pc_.keyboard().empty()) {
            uint16_t code = pc_.get_key();
            if (help_key_ == 0 || code != help_key_ || !help_handler_ || in_help_)
                return {code, std::nullopt};
            show_help();
            continue;
        }
        pc_.wait_input();
    }
}

std::optional<CursorPos> Kit::interior_cell(WindowId id, const MouseEvent& event) const {
    auto info = window_info(id);
    if (!info)
        return std::nullopt;
    CursorPos at{event.row - info->place.top - 1, event.column - info->place.left - 1};
    if (at.row < 0 || at.column < 0 || at.row >= info->interior_rows ||
        at.column >= info->interior_columns)
        return std::nullopt;
    return at;
}

uint16_t Kit::get_key() {
    if (!mouse_->present()) {
        for (;;) {
            uint16_t code = pc_.get_key();
            if (help_key_ == 0 || code != help_key_ || !help_handler_ || in_help_)
                return code;
            show_help();
        }
    }
    // Clicks made while only a key will do go to the handler or are dropped, so none acts
    // later.
    for (;;) {
        Input in = get_input();
        if (!in.mouse)
            return in.key;
        if (mouse_handler_) {
            auto handler = mouse_handler_; // a copy: the handler may replace itself
            handler(*in.mouse);
        }
    }
}

void Kit::show_help() {
    if (!help_handler_ || in_help_)
        return;
    // A copy, so that the handler may replace itself.
    auto handler = help_handler_;
    in_help_ = true;
    try {
        handler();
    } catch (...) {
        in_help_ = false;
        throw;
    }
    in_help_ = false;
}

void Kit::set_help_category(uint16_t category) {
    help_category_ = category;
    if (Window* w = active())
        w->help_category = category;
}

bool Kit::stuff_key(uint16_t code) {
    return pc_.keyboard().push(code);
}

bool Kit::stuff_keys(std::string_view characters) {
    for (char c : characters)
        if (!stuff_key(pc::key_for_char(uint8_t(c))))
            return false;
    return true;
}

void Kit::clear_keys() {
    pc_.keyboard().clear();
}

void Kit::push_help_category() {
    // The stack holds 16 categories; a deeper push drops the oldest.
    if (help_stack_.size() == 16)
        help_stack_.erase(help_stack_.begin());
    help_stack_.push_back(help_category_);
}

void Kit::pop_help_category() {
    if (help_stack_.empty())
        return;
    help_category_ = help_stack_.back();
    help_stack_.pop_back();
}

uint16_t Kit::effective_help_category() const {
    return help_category_ != 0 ? help_category_ : saved_help_category();
}

uint16_t Kit::saved_help_category() const {
    for (auto it = help_stack_.rbegin(); it != help_stack_.rend(); ++it)
        if (*it != 0)
            return *it;
    return 0;
}

void Kit::beep() {
    constexpr uint32_t kToneHz = 880;
    constexpr uint32_t kLengthMs = 100;
    pc::play_tone(pc_, kToneHz, kLengthMs);
}

} // namespace kit
