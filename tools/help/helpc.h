#pragma once

// The help compiler: a readable source to the help file the kit reads, and back.
//
// Source (UTF-8, characters of code page 437 only):
//   # text        a comment line
//   @category N NAME
//                 starts category N (-32768..32767, not 0) named NAME (1 to 25 characters)
//   @page         ends a page; the next line starts the category's next page
//   \TEXT         a text line that would begin with @, # or \ (the backslash goes)
//   TEXT          a text line: ^Name^ refers to the category Name, ^^ is one caret
// Blank lines at the end of a page are dropped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools::help {

struct Problem {
    int line = 0; // source line, from 1; 0 for the file as a whole
    std::string message;
};

struct CompileResult {
    std::string bytes; // the help file, when problems is empty
    std::vector<Problem> problems;
};

CompileResult compile_help(std::string_view source);

struct DumpResult {
    std::string source;
    std::vector<Problem> problems; // line is 0; the message names the offset
};

// A help file back to source: each index record's category, in index order.
DumpResult dump_help(std::string_view file);

} // namespace tools::help
