#pragma once

#include <string>

namespace pc {
class Pc;
}

namespace host {

// The screen as plain text: "mode NNh", then in text mode 25 rows of characters (as
// Unicode), 25 rows of attributes in hex and the cursor line.
std::string screen_dump(pc::Pc& pc);

} // namespace host
