#include "kit/help_line.h"

#include "kit/help_format.h"
#include "kit/window.h"

#include <algorithm>

namespace kit {

namespace {

// Follows window print's column through a line and hands on only what stays inside the
// border, so print never wraps. `width` runs on past the border, for the compiler.
class LineWriter {
public:
    LineWriter(HelpLine& out, int columns) : out_(out), columns_(columns) {}

    int column() const { return column_; }
    int width() const { return width_; }

    void set_attr(uint8_t attr) {
        out_.print += ctl::kEscape;
        out_.print += ctl::kSetAttr;
        out_.print += char(attr);
    }
    void put(char c) {
        switch (c) {
        case ctl::kTab:
            column_ = std::min(columns_, next_stop(column_));
            virtual_ = next_stop(virtual_);
            out_.print += c;
            break;
        case ctl::kBackspace:
            column_ = std::max(column_ - 1, 0);
            virtual_ = std::max(virtual_ - 1, 0);
            out_.print += c;
            break;
        case ctl::kCarriageReturn:
            column_ = virtual_ = 0;
            out_.print += c;
            break;
        case ctl::kBell: out_.print += c; break;
        case ctl::kNewline: break; // a line has none; never let print move on a row
        default: glyph(c); break;
        }
        width_ = std::max(width_, virtual_);
    }
    void glyph(char c) {
        if (column_ < columns_) {
            out_.print += c;
            ++column_;
        }
        ++virtual_;
        width_ = std::max(width_, virtual_);
    }
    void sequence(std::string_view bytes) { out_.print += bytes; }

private:
    static int next_stop(int column) { return (column / ctl::kTabWidth + 1) * ctl::kTabWidth; }

    HelpLine& out_;
    int columns_;
    int column_ = 0;  // print's own
    int virtual_ = 0; // as if the window were endless
    int width_ = 0;
};

} // namespace

HelpLine lay_out_help_line(std::string_view line, const HelpLineLook& look) {
    HelpLine out;
    LineWriter w(out, look.columns);
    uint8_t attr = look.text_attr; // what plain text shows in now
    w.set_attr(attr);
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = line[i];
        if (c == ctl::kEscape) {
            if (i + 1 >= n)
                break; // a cut sequence would swallow what is printed next
            const std::size_t length = std::size_t(ctl::sequence_length(line[i + 1]));
            if (i + length > n)
                break;
            if (line[i + 1] == ctl::kSetAttr)
                attr = uint8_t(line[i + 2]);
            w.sequence(line.substr(i, length));
            i += length;
            continue;
        }
        if (c != help_format::kCaret) {
            w.put(c);
            ++i;
            continue;
        }
        if (i + 1 < n && line[i + 1] == help_format::kCaret) {
            w.glyph(c);
            i += 2;
            continue;
        }
        // A cross-reference: the text up to the next single caret on this line.
        std::string name;
        std::size_t j = i + 1;
        bool closed = false;
        while (j < n) {
            if (line[j] == help_format::kCaret) {
                if (j + 1 < n && line[j + 1] == help_format::kCaret) {
                    name += help_format::kCaret;
                    j += 2;
                    continue;
                }
                closed = true;
                break;
            }
            name += line[j++];
        }
        if (!closed) {
            // The rest of the line is plain text, its caret included.
            out.unclosed = true;
            w.glyph(c);
            ++i;
            continue;
        }
        const bool selectable = int(out.references.size()) < look.references_left;
        if (!selectable)
            ++out.cut_references;
        HelpReference ref;
        ref.column = w.column();
        ref.name = name;
        if (selectable)
            w.set_attr(look.reference_attr);
        for (char r : name) {
            const char shown = uint8_t(r) < 0x20 ? ' ' : r; // cross-references are plain text
            if (w.column() < look.columns)
                ref.shown += shown;
            w.glyph(shown);
        }
        if (selectable) {
            w.set_attr(attr);
            if (!ref.shown.empty())
                out.references.push_back(std::move(ref));
        }
        i = j + 1;
    }
    out.width = w.width();
    return out;
}

} // namespace kit
