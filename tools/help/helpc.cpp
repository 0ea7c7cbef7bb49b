/*
 * Turns help source into the bytes of a help file and turns such bytes back into source. Compiling
 * collects the lines into categories and pages first, then checks the whole, and lays out the
 * index and texts only if no problem was found; problems are gathered, not thrown, so one run can
 * report many. Text is held in code page 437 from the moment a line is accepted, since widths,
 * limits and offsets count those bytes. Dumping follows the index records to their texts and puts
 * back the escapes that compiling takes away.
 */
#include "tools/help/helpc.h"

#include "io/text.h"
#include "kit/help_file.h"
#include "kit/help_format.h"
#include "kit/help_line.h"
#include "pc/cp437.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

namespace tools::help {

namespace hf = kit::help_format;

namespace {

constexpr std::string_view kHeader = "*I Vorlinde-PC help file\n";

// The source line travels with the text because the page checks run only after the whole source
// has been read.
struct Line {
    int source_line;
    std::string bytes; // code page 437
};

// A number of 0 or an empty name marks a field that was refused with a problem; check() passes
// over such fields. There is at least one page from the start, so pages.back() may be used without
// a test.
struct Category {
    int source_line;
    int16_t number;
    std::string name;
    std::vector<std::vector<Line>> pages;
};

// UTF-8 to code page 437; nullopt names what cannot be written.
std::optional<std::string> to_cp437(std::string_view text, std::string& why) {
    std::string out;
    // Decodes one character per turn: the lead byte gives the top bits and the count of
    // continuation bytes, and each of those adds six bits. For example C3 A9 gives 3, then 3 << 6
    // | 29h = E9h, which is written as the single byte 82h.
    for (std::size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        char32_t c = 0;
        int extra = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            why = "the line is not UTF-8";
            return std::nullopt;
        }
        // The last continuation byte sits at i + extra, which must lie inside the line; without
        // this test a sequence cut short by the line's end would be read past it.
        if (extra > 0 && i + std::size_t(extra) >= text.size()) {
            why = "the line is not UTF-8";
            return std::nullopt;
        }
        for (int k = 1; k <= extra; ++k) {
            const uint8_t cont = uint8_t(text[i + std::size_t(k)]);
            if ((cont & 0xC0) != 0x80) {
                why = "the line is not UTF-8";
                return std::nullopt;
            }
            c = c << 6 | (cont & 0x3F);
        }
        i += std::size_t(extra) + 1;
        // Tab has to be let through before the control character test, which would refuse it.
        if (c == '\t') {
            out += '\t';
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            why = "control characters other than tab cannot be written";
            return std::nullopt;
        }
        auto byte = pc::unicode_to_cp437(c);
        if (!byte) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            why = std::string("the character ") + code + " is not in code page 437";
            return std::nullopt;
        }
        out += char(*byte);
    }
    return out;
}

// Tab goes around the table so that it stays a tab, matching the way to_cp437 lets it through.
std::string to_utf8(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) {
        const uint8_t b = uint8_t(ch);
        io::append_utf8(out, b == '\t' ? U'\t' : pc::kCp437ToUnicode[b]);
    }
    return out;
}

// Strips spaces and tabs only. The result is a view into the caller's text and lives no longer
// than that text does.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Holds the state of one compilation. take() and directive() fill categories_, finish_page()
// closes each page, check() looks at the finished whole, and write() relies on check() having
// found nothing.
class Compiler {
public:
    CompileResult run(std::string_view source) {
        int number = 0;
        while (!source.empty()) {
            // With no newline left, find gives npos and the min makes the rest of the source the
            // last line. A newline at the very end leaves the source empty, so it adds no extra
            // blank line.
            const std::size_t end = std::min(source.find('\n'), source.size());
            std::string_view line = source.substr(0, end);
            source.remove_prefix(std::min(end + 1, source.size()));
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            take(number, line);
        }
        // No directive follows the last page, so it is closed here. This must come before check(),
        // or its blank last lines would count as rows.
        finish_page();
        check();
        CompileResult result;
        result.problems = std::move(problems_);
        if (result.problems.empty())
            result.bytes = write();
        return result;
    }

private:
    void problem(int line, std::string message) { problems_.push_back({line, std::move(message)}); }

    // The order of the tests is what makes the escape work: the backslash goes only after the
    // comment and directive tests, so \@page becomes the text @page. Only one backslash is taken,
    // so a line beginning with two keeps one.
    void take(int number, std::string_view line) {
        if (line.substr(0, 1) == "#")
            return;
        if (line.substr(0, 1) == "@") {
            directive(number, line);
            return;
        }
        if (line.substr(0, 1) == "\\")
            line.remove_prefix(1);
        if (categories_.empty()) {
            if (!trim(line).empty())
                problem(number, "text before the first @category");
            return;
        }
        std::string why;
        auto bytes = to_cp437(line, why);
        if (!bytes) {
            problem(number, why);
            return;
        }
        // Tested after the backslash has gone, so an escape does not help here: a text line with a
        // mark at its start would end the page or category for whoever reads the file.
        if (hf::starts_with(*bytes, hf::kPageMark) || hf::starts_with(*bytes, hf::kEndMark)) {
            problem(number, "a text line may not begin with *P or *E (the help file's marks)");
            return;
        }
        categories_.back().pages.back().push_back({number, std::move(*bytes)});
    }

    // Splits the line at the first blank: "@category 5 Getting started" gives the word @category
    // and the rest "5 Getting started", which is split again into the digits 5 and the name. A
    // refused @category line still opens a category, so the lines after it are checked as its
    // text.
    void directive(int number, std::string_view line) {
        const std::size_t space = std::min(line.find_first_of(" \t"), line.size());
        const std::string_view word = line.substr(0, space);
        const std::string_view rest = trim(line.substr(space));
        if (word == "@page") {
            if (categories_.empty()) {
                problem(number, "@page before the first @category");
                return;
            }
            if (!rest.empty())
                problem(number, "@page takes nothing after it");
            // The old page is trimmed before the new one is added, because finish_page() works on
            // the last page of the last category.
            finish_page();
            categories_.back().pages.push_back({});
            return;
        }
        if (word != "@category") {
            problem(number, "unknown line " + std::string(word) + " (write \\" + std::string(word) +
                                " for text)");
            return;
        }
        finish_page();
        const std::size_t gap = std::min(rest.find_first_of(" \t"), rest.size());
        const std::string_view digits = rest.substr(0, gap);
        const std::string_view name = trim(rest.substr(gap));
        int value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        Category c{number, 0, {}, {{}}};
        // from_chars stops at the first character that is no digit, so the end must be compared
        // too: 12x would otherwise pass as 12. A number too large for int comes back as an error
        // and gets this same message.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
            problem(number, "@category needs a number and a name");
            categories_.push_back(std::move(c));
            return;
        }
        if (value < -32768 || value > 32767 || value == 0) {
            problem(number, "the category number " + std::string(digits) +
                                " is outside -32768 to 32767 or 0 (0 means none)");
        } else {
            c.number = int16_t(value);
        }
        std::string why;
        auto bytes = to_cp437(name, why);
        if (!bytes) {
            problem(number, why);
        } else if (bytes->empty()) {
            // The length is measured on the converted name, where each character is one byte; the
            // UTF-8 source may be longer without harm.
            problem(number, "the category has no name");
        } else if (bytes->size() > hf::kNameLength) {
            problem(number, "the name \"" + std::string(name) + "\" has " +
                                std::to_string(bytes->size()) + " characters; at most 25 fit");
        } else if (bytes->find(hf::kCaret) != std::string::npos) {
            problem(number, "a category name may not hold a caret");
        } else {
            c.name = *bytes;
        }
        categories_.push_back(std::move(c));
    }

    // Ends the page being read: its blank last lines go.
    void finish_page() {
        // Before the first category there is no page to close. Only blank lines at the end go;
        // those at the top or in the middle stay, and a page of nothing but blanks stays as an
        // empty page.
        if (categories_.empty())
            return;
        auto& page = categories_.back().pages.back();
        while (!page.empty() && trim(page.back().bytes).empty())
            page.pop_back();
    }

    // The first loop enters every name before the second looks at any page, so a cross-reference
    // may name a category that comes later in the source. The maps keep the line of the first use,
    // which the message about a repeat quotes.
    void check() {
        std::map<int16_t, int> numbers;
        std::map<std::string, int> names;
        for (const Category& c : categories_) {
            if (c.number != 0) {
                auto [at, fresh] = numbers.emplace(c.number, c.source_line);
                if (!fresh)
                    problem(c.source_line, "the category number " + std::to_string(c.number) +
                                               " is used on line " + std::to_string(at->second) +
                                               " already");
            }
            if (!c.name.empty()) {
                // Names are compared with ASCII letters in upper case, here and in check_page(),
                // so two names that differ only in the case of a-z clash.
                auto [at, fresh] = names.emplace(io::ascii_upper(c.name), c.source_line);
                if (!fresh)
                    problem(c.source_line, "the name \"" + to_utf8(c.name) + "\" is used on line " +
                                               std::to_string(at->second) + " already");
            }
        }
        for (const Category& c : categories_)
            for (const auto& page : c.pages)
                check_page(page, names);
        // Reading, the category loop and the page loop each add their own problems in turn;
        // sorting puts them all in the order of the source.
        std::sort(problems_.begin(), problems_.end(),
                  [](const Problem& a, const Problem& b) { return a.line < b.line; });
    }

    void check_page(const std::vector<Line>& page, const std::map<std::string, int>& names) {
        int references = 0;
        for (std::size_t r = 0; r < page.size(); ++r) {
            const Line& line = page[r];
            // Equality rather than "greater" reports an overlong page once, at its first row too
            // many. The count of cross-references below works the same way.
            if (int(r) == hf::kPageRows)
                problem(line.source_line, "the page has " + std::to_string(page.size()) +
                                              " rows; at most 23 fit (start a new one with @page)");
            kit::HelpLine laid = kit::lay_out_help_line(line.bytes, {});
            if (laid.width > hf::kPageColumns)
                problem(line.source_line, "the line is " + std::to_string(laid.width) +
                                              " columns wide; at most 78 fit");
            else if (line.bytes.size() + 1 > hf::kLineBytes)
                problem(line.source_line, "the line takes " + std::to_string(line.bytes.size()) +
                                              " bytes with its carets; at most 78 fit");
            if (laid.unclosed)
                problem(line.source_line, "a caret is not closed on its line (^^ writes a caret)");
            for (const kit::HelpReference& ref : laid.references) {
                if (++references == hf::kPageCrossReferences + 1)
                    problem(line.source_line, "more than 32 cross-references on one page");
                if (ref.name.find('\t') != std::string::npos)
                    problem(line.source_line, "a cross-reference holds no tab");
                else if (!names.contains(io::ascii_upper(ref.name)))
                    problem(line.source_line,
                            "the cross-reference ^" + to_utf8(ref.name) + "^ names no category");
            }
        }
    }

    // Expects categories that passed check(), so that each name fits its record. The file is the
    // header, one record per category, a terminating record, then the texts.
    std::string write() const {
        std::string index;
        std::string texts;
        // Offsets count from the start of the file, so the size of the index must be known before
        // the first record is made. The 1 added is for the terminating record: two categories put
        // the first text after the header and three records.
        const std::size_t text_start = kHeader.size() + (categories_.size() + 1) * hf::kRecordBytes;
        for (const Category& c : categories_) {
            hf::IndexRecord r;
            r.number = c.number;
            for (std::size_t i = 0; i < c.name.size(); ++i)
                r.name[i] = c.name[i];
            r.offset = uint32_t(text_start + texts.size());
            const auto raw = hf::encode_record(r);
            index.append(reinterpret_cast<const char*>(raw.data()), raw.size());
            // *P stands between pages and *E after the last. Pages holding the lines A and B give
            // "A\n*P\nB\n*E\n", 10 bytes, so the next category's offset is 10 higher.
            for (std::size_t p = 0; p < c.pages.size(); ++p) {
                if (p > 0)
                    texts += "*P\n";
                for (const Line& line : c.pages[p])
                    texts += line.bytes + "\n";
            }
            texts += "*E\n";
        }
        hf::IndexRecord end;
        end.offset = hf::kTerminatorOffset;
        const auto raw = hf::encode_record(end);
        index.append(reinterpret_cast<const char*>(raw.data()), raw.size());
        return std::string(kHeader) + index + texts;
    }

    std::vector<Category> categories_;
    std::vector<Problem> problems_;
};

} // namespace

// run() does not clear its members first, so each call gets a fresh Compiler.
CompileResult compile_help(std::string_view source) {
    return Compiler().run(source);
}

DumpResult dump_help(std::string_view bytes) {
    DumpResult out;
    kit::MemoryHelpSource source(bytes);
    kit::HelpFile file(source);
    if (!file.read_header()) {
        out.problems.push_back({0, "not a help file: the first line does not begin with *I"});
        return out;
    }
    bool first = true;
    for (const hf::IndexRecord& r : file.records()) {
        // The blank line between categories is for the reader's eye; when compiled again it falls
        // at the end of a page, where finish_page() drops it.
        if (!first)
            out.source += "\n";
        first = false;
        out.source += "@category " + std::to_string(r.number) + " " + to_utf8(r.name_text()) + "\n";
        uint64_t start = r.offset;
        // Each turn dumps one page. A *P line sets more and start for the next turn; a *E line, or
        // no more lines to read, ends the category.
        for (int page = 0;; ++page) {
            if (page > 0)
                out.source += "@page\n";
            source.seek(start);
            std::string line;
            bool more = false;
            while (kit::read_help_line(source, line)) {
                if (hf::starts_with(line, hf::kEndMark))
                    break;
                if (hf::starts_with(line, hf::kPageMark)) {
                    more = true;
                    break;
                }
                // to_cp437 would refuse these bytes, so a dump holding them could not be compiled
                // again. The first one ends the dump, leaving in source only what came before it.
                for (char c : line)
                    if ((uint8_t(c) < 0x20 && c != '\t') || uint8_t(c) == 0x7F) {
                        char hex[8];
                        std::snprintf(hex, sizeof hex, "%02Xh", unsigned(uint8_t(c)));
                        out.problems.push_back({0, "category " + std::to_string(r.number) +
                                                       " holds the byte " + hex +
                                                       ", which a source cannot hold"});
                        return out;
                    }
                // A leading @, # or backslash would be read as a directive, a comment or an
                // escape, so a backslash goes in front, which take() removes again.
                const char lead = line.empty() ? 0 : line[0];
                if (lead == '@' || lead == '#' || lead == '\\')
                    out.source += "\\";
                out.source += to_utf8(line) + "\n";
            }
            if (!more)
                break;
            start = source.tell();
        }
    }
    return out;
}

} // namespace tools::help
