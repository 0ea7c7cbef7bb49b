#pragma once

#include "pc/dos/config.h"

namespace pc::dos {

// DOS: drives, paths, directories, files and the environment.
class Dos {
public:
    explicit Dos(const DosConfig& config) : config_(config) {}

private:
    DosConfig config_;
};

} // namespace pc::dos
