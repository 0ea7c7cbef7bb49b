#pragma once

// The demo drive: which pictures go where, and writing the tree.

#include <string>

namespace tools::demogen {

// Writes PICTURE\ (with FRACTALS\), IMAGES\, an empty SEQUENCE\ and README.TXT under
// `directory`, creating directories as needed. Returns an empty string, or what went wrong.
std::string write_drive(const std::string& directory);

} // namespace tools::demogen
