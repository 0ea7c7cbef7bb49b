#pragma once

#include "pc/console.h"

#include <cstdint>
#include <vector>

namespace host {

// Presses a few keys for the user as the program starts, each when the program asks for a
// key with none waiting (never typed ahead), then leaves the keyboard to the console behind.
class StartKeys : public pc::Console {
public:
    StartKeys(std::vector<uint16_t> keys, pc::Console& then)
        : keys_(std::move(keys)), then_(then) {}

    void idle(pc::Pc& pc, pc::Idle why, uint64_t until_us) override;
    void speaker(pc::Pc& pc, uint32_t hz) override { then_.speaker(pc, hz); }
    void program_output(std::string_view text) override { then_.program_output(text); }

private:
    std::vector<uint16_t> keys_;
    std::size_t next_ = 0;
    pc::Console& then_;
};

} // namespace host
