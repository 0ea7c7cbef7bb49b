#include "host/script.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    host::ParsedScript script = host::parse_script(text);
    // A script is either refused with a message or holds only lines it could parse.
    if (!script.error.empty() && script.error.rfind("line ", 0) != 0)
        __builtin_trap();
    host::key_code_for_name(text.substr(0, 16));
    return 0;
}
