#pragma once

// The kit's DOS critical-error handler: a small window over whatever is on the screen that
// says what the drive did ("Drive A: is not ready.") and asks "Abort, Retry, Ignore, Fail?"
// (Ignore only where DOS allows it), waits for one of the letters, puts the screen back
// cell for cell and answers. In a graphics mode it draws nothing and answers Fail, so the
// program's own message appears once text mode is back. The kit installs one at start-up.

#include "pc/dos/critical.h"

#include <string>
#include <vector>

namespace kit {

class Kit;

class CriticalErrorBox {
public:
    // One answer's word on the screen while the window shows (a pointer may click it).
    struct Choice {
        pc::dos::CriticalAnswer answer;
        char letter;
        int row = 0, column = 0, width = 0; // screen cells of its word
    };

    // Installs itself as the DOS's critical-error handler; the destructor puts back the
    // one that was there before.
    explicit CriticalErrorBox(Kit& kit);
    ~CriticalErrorBox();
    CriticalErrorBox(const CriticalErrorBox&) = delete;
    CriticalErrorBox& operator=(const CriticalErrorBox&) = delete;

    pc::dos::CriticalAnswer ask(const pc::dos::CriticalError& error);
    // The words of the window now showing; empty when none is.
    const std::vector<Choice>& choices() const { return choices_; }

    // "Drive A: is not ready." and the others.
    static std::string message(const pc::dos::CriticalError& error);

private:
    Kit& kit_;
    pc::dos::CriticalHandler previous_;
    std::vector<Choice> choices_;
};

} // namespace kit
