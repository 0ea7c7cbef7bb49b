#include "host/start_keys.h"

#include "pc/pc.h"

namespace host {

void StartKeys::idle(pc::Pc& pc, pc::Idle why, uint64_t until_us) {
    if (next_ < keys_.size() && why == pc::Idle::KeyWait && pc.keyboard().empty()) {
        // The console behind is not asked: a script's lines wait for these keys.
        pc.keyboard().push(keys_[next_++]);
        return;
    }
    then_.idle(pc, why, until_us);
}

} // namespace host
