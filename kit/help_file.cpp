/*
 * Reads a help file through a byte source that can seek, so the same code serves a DOS file and a
 * block of memory. read_header comes first and notes where the index begins; a search then gives a
 * record whose offset leads read_page and find_page to the text. Each walk seeks for itself, so
 * they may follow one another in any order.
 */
#include "kit/help_file.h"

#include "pc/dos/file.h"

namespace kit {

namespace hf = help_format;

bool DosHelpSource::seek(uint64_t offset) {
    return bool(file_.seek(int64_t(offset)));
}

int DosHelpSource::get() {
    return file_.get();
}

uint64_t DosHelpSource::tell() const {
    return file_.tell();
}

bool DosHelpSource::failed() const {
    return file_.error();
}

bool MemoryHelpSource::seek(uint64_t offset) {
    at_ = offset;
    return true;
}

int MemoryHelpSource::get() {
    // seek accepts any offset, so this test is what catches one past the end.
    if (at_ >= bytes_.size())
        return -1;
    return uint8_t(bytes_[size_t(at_++)]);
}

bool read_help_line(HelpSource& in, std::string& line) {
    line.clear();
    int c = in.get();
    if (c < 0)
        return false;
    // The excess of a long line is still read up to its LF; otherwise its tail would come back as
    // the next line and could pass for a mark.
    while (c >= 0 && c != '\n') {
        if (line.size() < kHelpLineKeep)
            line.push_back(char(c));
        c = in.get();
    }
    // A last line without an LF counts as a line too.
    return true;
}

bool HelpFile::read_header() {
    std::string line;
    if (!in_.seek(0) || !read_help_line(in_, line))
        return false;
    // The header's length is not fixed, so the index start is taken from the position after its
    // LF.
    index_start_ = in_.tell();
    return hf::starts_with(line, hf::kHeaderMark);
}

template <class Match>
std::optional<hf::IndexRecord> HelpFile::find_first(Match match) {
    if (!in_.seek(index_start_))
        return std::nullopt;
    for (;;) {
        hf::RawRecord raw;
        for (auto& byte : raw) {
            int c = in_.get();
            // A record cut off by the end of the file is dropped, not matched half filled.
            if (c < 0)
                return std::nullopt; // the end of the file ends the index too
            byte = uint8_t(c);
        }
        hf::IndexRecord record = hf::decode_record(raw);
        if (record.is_terminator())
            return std::nullopt;
        if (match(record))
            return record;
    }
}

std::optional<hf::IndexRecord> HelpFile::find(int16_t number) {
    return find_first([number](const hf::IndexRecord& r) { return r.number == number; });
}

std::optional<hf::IndexRecord> HelpFile::find(std::string_view name) {
    return find_first(
        [name](const hf::IndexRecord& r) { return hf::same_name(r.name_text(), name); });
}

std::vector<hf::IndexRecord> HelpFile::records() {
    std::vector<hf::IndexRecord> all;
    // The match never accepts, so the search runs through the whole index and collects on the way.
    find_first([&all](const hf::IndexRecord& r) {
        all.push_back(r);
        return false;
    });
    return all;
}

HelpPageText HelpFile::read_page(uint64_t start) {
    HelpPageText page;
    if (!in_.seek(start))
        return page;
    std::string line;
    while (read_help_line(in_, line)) {
        if (hf::starts_with(line, hf::kEndMark))
            break;
        if (hf::starts_with(line, hf::kPageMark)) {
            page.has_next = true;
            page.next = in_.tell();
            break;
        }
        ++page.rows_in_file;
        if (int(page.rows.size()) < hf::kPageRows)
            page.rows.push_back(line);
    }
    return page;
}

HelpFile::PageAt HelpFile::find_page(uint64_t start, int page) {
    PageAt at{start, 0};
    if (!in_.seek(start))
        return at;
    std::string line;
    while (at.number < page && read_help_line(in_, line)) {
        if (hf::starts_with(line, hf::kEndMark))
            break;
        if (hf::starts_with(line, hf::kPageMark)) {
            // The mark's whole line has been read, so the position is the first byte of the next
            // page.
            at.start = in_.tell();
            ++at.number;
        }
    }
    return at;
}

} // namespace kit
