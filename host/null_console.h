#pragma once

#include "pc/console.h"

namespace host {

// Shows nothing and types nothing: with no script, a program that waits for a key
// ends the session.
class NullConsole : public pc::Console {
public:
    void idle(pc::Pc&, pc::Idle why, uint64_t) override {
        if (why == pc::Idle::KeyWait)
            throw pc::SessionEnd{3};
    }
};

} // namespace host
