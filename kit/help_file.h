#pragma once

// Reading a help file: its header, its index and the pages of a category. The reader takes
// bytes from a HelpSource, so the kit reads through DOS and the compiler's dump from memory.
// A damaged file never makes it read past a buffer or loop: every walk ends at the end of
// the file.

#include "kit/help_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {
class File;
}

namespace kit {

class HelpSource {
public:
    virtual ~HelpSource() = default;
    // False when the position cannot be taken (a later get() then gives -1).
    virtual bool seek(uint64_t offset) = 0;
    // The next byte, or -1 at the end.
    virtual int get() = 0;
    virtual uint64_t tell() const = 0;
    // True once the disk could not give a byte that is there: what was read since is not
    // the file's.
    virtual bool failed() const { return false; }
};

class DosHelpSource : public HelpSource {
public:
    explicit DosHelpSource(pc::dos::File& file) : file_(file) {}
    bool seek(uint64_t offset) override;
    int get() override;
    uint64_t tell() const override;
    bool failed() const override;

private:
    pc::dos::File& file_;
};

class MemoryHelpSource : public HelpSource {
public:
    explicit MemoryHelpSource(std::string_view bytes) : bytes_(bytes) {}
    bool seek(uint64_t offset) override;
    int get() override;
    uint64_t tell() const override { return at_; }

private:
    std::string_view bytes_;
    uint64_t at_ = 0;
};

// A line is kept up to this many bytes; the rest of a longer one is passed over.
constexpr std::size_t kHelpLineKeep = 255;

// The next line without its LF (a CR before it stays). False at the end of the source
// with nothing read.
bool read_help_line(HelpSource& in, std::string& line);

// One page as the file holds it.
struct HelpPageText {
    std::vector<std::string> rows; // at most kPageRows; further rows are cut
    int rows_in_file = 0;          // all of them, cut ones too
    bool has_next = false;         // ended by "*P": a later page follows
    uint64_t next = 0;             // where the next page starts, when has_next
};

class HelpFile {
public:
    explicit HelpFile(HelpSource& in) : in_(in) {}

    // Reads the header line; false unless it begins with "*I".
    bool read_header();
    // The first record with the number, or the first whose name matches without regard to
    // the case of a to z. Pre: read_header() was true.
    std::optional<help_format::IndexRecord> find(int16_t number);
    std::optional<help_format::IndexRecord> find(std::string_view name);
    // Every record before the terminator (or the end of the file), in file order.
    std::vector<help_format::IndexRecord> records();

    HelpPageText read_page(uint64_t start);
    // Where page `page` (0 first) of the category starting at `start` begins: the
    // category is read from its start, counting "*P" lines; when it ends first, the last
    // page found is taken. Gives that page's start and number.
    struct PageAt {
        uint64_t start = 0;
        int number = 0;
    };
    PageAt find_page(uint64_t start, int page);
    // The source failed (HelpSource::failed) in one of the reads above.
    bool failed() const { return in_.failed(); }

private:
    template <class Match>
    std::optional<help_format::IndexRecord> find_first(Match match);

    HelpSource& in_;
    uint64_t index_start_ = 0;
};

} // namespace kit
