/*
 * Asks the user how DOS should go on after a drive error and returns the choice. The constructor
 * hooks ask() into the DOS object as a callback, which runs its own input loop and returns only
 * once an answer is picked. message() supplies the text, while choices_ records where each answer
 * word was drawn, so that keys and clicks are matched against one list. Cursor state is read
 * before the window opens and put back after it closes.
 */
#include "kit/critical.h"

#include "kit/kit.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"

#include <algorithm>

namespace kit {

namespace {

using pc::dos::CriticalAnswer;
using pc::dos::DosError;

constexpr std::string_view kTitle = "[ Drive ]";
constexpr uint8_t kBoxAttr = 0x4F;    // bright white on red
constexpr uint8_t kLetterAttr = 0x4E; // yellow on red

// The video BIOS's current mode is a text mode (0-3, 7).
bool text_mode(pc::Pc& pc) {
    pc::Regs r;
    r.ax = 0x0F00;
    pc.int10(r);
    // Bit 7 of the BIOS mode number only says that the screen was not cleared when the mode was
    // set, so it is masked off before the comparison.
    const uint8_t mode = r.al() & 0x7F;
    return mode <= 3 || mode == 7;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

CriticalErrorBox::CriticalErrorBox(Kit& kit) : kit_(kit) {
    previous_ = kit_.pc().dos().set_critical_handler(
        [this](const pc::dos::CriticalError& error) { return ask(error); });
}

CriticalErrorBox::~CriticalErrorBox() {
    // The installed lambda holds this object's address, so it must be replaced before the object
    // goes away. Nested boxes have to be destroyed in reverse order.
    kit_.pc().dos().set_critical_handler(std::move(previous_));
}

std::string CriticalErrorBox::message(const pc::dos::CriticalError& error) {
    const std::string drive = std::string(1, error.drive) + ":";
    switch (error.error) {
    case DosError::DriveNotReady: return "Drive " + drive + " is not ready.";
    case DosError::WriteProtected: return "Drive " + drive + " is write-protected.";
    case DosError::ReadFault: return "Cannot read from drive " + drive;
    case DosError::WriteFault: return "Cannot write to drive " + drive;
    default: return "General failure on drive " + drive;
    }
}

CriticalAnswer CriticalErrorBox::ask(const pc::dos::CriticalError& error) {
    if (!text_mode(kit_.pc()))
        return CriticalAnswer::Fail;

    struct Word {
        CriticalAnswer answer;
        std::string_view text;
    };
    std::vector<Word> words = {{CriticalAnswer::Abort, "Abort"}, {CriticalAnswer::Retry, "Retry"}};
    if (error.ignore_allowed)
        words.push_back({CriticalAnswer::Ignore, "Ignore"});
    words.push_back({CriticalAnswer::Fail, "Fail"});
    std::string prompt;
    for (const Word& w : words)
        prompt += std::string(prompt.empty() ? "" : ", ") + std::string(w.text);
    prompt += "?";

    const std::string text = message(error);
    // The widest line plus two blanks on each side. "Drive A: is not ready." has 22 characters and
    // the four-word prompt 27, so inner is 31, width 33 and the prompt starts at interior column
    // 2.
    const int inner = std::max({int(text.size()), int(prompt.size()), int(kTitle.size()) + 2}) + 4;
    const int width = inner + 2;
    const int left = (TextScreen::kColumns - width) / 2;
    const int top = (TextScreen::kRows - 5) / 2;
    const CursorPos cursor = kit_.cursor();
    const bool was_hidden = kit_.cursor_hidden();
    auto id = kit_.open_window(
        {top, left, top + 4, left + width - 1, BorderStyle::Double, kBoxAttr, kBoxAttr});
    // No room to save what lies under it: answer without drawing, as in graphics.
    if (!id)
        return CriticalAnswer::Fail;
    kit_.hide_cursor();
    kit_.set_title(*id, kTitle, TitleAlign::Centre, kBoxAttr);
    kit_.print_centred(*id, 0, kBoxAttr, text);
    const int prompt_column = (inner - int(prompt.size())) / 2;
    kit_.print_at(*id, 2, prompt_column, prompt);
    int column = prompt_column;
    for (const Word& w : words) {
        kit_.print_at(*id, 2, column, w.text.substr(0, 1), kLetterAttr);
        // Choices are kept in screen cells, so the border is added: interior row 2 is top + 3, and
        // interior column 2 is left + 3.
        choices_.push_back({w.answer, w.text[0], top + 3, left + 1 + column, int(w.text.size())});
        column += int(w.text.size()) + 2;
    }

    CriticalAnswer answer = CriticalAnswer::Fail;
    for (bool answered = false; !answered;) {
        // A letter, or a click on its word. Nothing else, not even the help key, does a thing.
        char typed = 0;
        if (auto event = kit_.mouse().take_event()) {
            for (const Choice& c : choices_) {
                if (event->kind == MouseEvent::Kind::Click && event->row == c.row &&
                    event->column >= c.column && event->column < c.column + c.width)
                    typed = c.letter;
            }
        } else if (!kit_.pc().keyboard().empty()) {
            // The low byte is the character. Keys without one give 0, which the match below
            // ignores.
            typed = char(kit_.pc().get_key() & 0xFF);
        } else {
            kit_.pc().wait_input();
            continue;
        }
        for (const Choice& c : choices_) {
            if (typed != 0 && lower(typed) == lower(c.letter)) {
                answer = c.answer;
                answered = true;
            }
        }
    }
    // choices() must be empty once the window is gone.
    choices_.clear();
    kit_.close_window();
    if (!was_hidden)
        kit_.show_cursor();
    kit_.set_cursor(cursor);
    return answer;
}

} // namespace kit
