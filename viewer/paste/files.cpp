#include "viewer/paste/files.h"

#include "pc/dos/dos.h"
#include "pc/dos/dos_stream.h"
#include "pc/pc.h"

#include <array>
#include <optional>

namespace viewer {

namespace {

using pc::dos::OpenMode;

std::string in_quotes(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

std::string cannot_read(std::string_view name) {
    return "Cannot read " + in_quotes(name) + ".";
}

// Reads a source's header to see whether the compositor can take it, then puts the file back
// at its start.
std::optional<std::string> check_source(pc::dos::File& file, std::string_view name,
                                        image::ImageDescriptor& d,
                                        const image::ImageDescriptor* first) {
    {
        pc::dos::DosInputStream in(file);
        image::ColourMap colours;
        const bool picture = image::iff_read_header(in, d, colours) == 0;
        if (file.error())
            return cannot_read(name);
        if (!picture)
            return in_quotes(name) + " is not an IFF ILBM picture.";
    }
    if (d.width > kPasteMaxSourceWidth)
        return in_quotes(name) + " is wider than 2400 pixels.";
    if (first && (d.planes != first->planes || d.masking != first->masking))
        return in_quotes(name) + " has other planes or masking than the first image.";
    if (!file.seek(0))
        return cannot_read(name);
    return std::nullopt;
}

} // namespace

std::optional<std::string> paste_to_file(pc::Pc& pc, const PasteFields& fields,
                                         PasteSettings& settings) {
    pc::dos::Dos& dos = pc.dos();
    const std::string destination = trimmed(fields.destination);

    std::array<pc::dos::File, kPasteSources> files;
    std::array<std::string, kPasteSources> names;
    std::array<image::ImageDescriptor, kPasteSources> headers{};
    for (unsigned k = 0; k < settings.source_count; ++k) {
        const std::string& name = names[k] = trimmed(fields.names[k]);
        auto file = dos.open(name, OpenMode::Read);
        if (!file)
            return "Cannot open the image " + in_quotes(name) + ".";
        files[k] = std::move(*file);
        if (auto refused = check_source(files[k], name, headers[k], k ? &headers[0] : nullptr))
            return refused;
    }

    pc::FarBlock work = pc.heap().allocate(uint32_t(paste_work_bytes(settings.target_width)));
    if (!work)
        return "Not enough memory to paste the images.";

    // DOS writes the picture to a new file that takes the destination's name only when it is
    // closed whole: a failed paste leaves an old file as it was, and a destination that is
    // also a source is read to the end first.
    auto opened = dos.open(destination, OpenMode::Replace);
    if (!opened)
        return "Cannot create the destination file " + in_quotes(destination) + ".";
    pc::dos::File out_file = std::move(*opened);

    std::array<std::optional<pc::dos::DosInputStream>, kPasteSources> inputs;
    for (unsigned k = 0; k < settings.source_count; ++k) {
        inputs[k].emplace(files[k]);
        settings.sources[k] = &*inputs[k];
    }
    bool written;
    {
        pc::dos::DosOutputStream out(out_file);
        settings.destination = &out;
        try {
            written = paste_compose(settings, work.bytes()) == 0 && out.flush();
        } catch (...) {
            // The program ends (the disk's Abort): with the file closed first, the stream's
            // last flush cannot meet the disk and ask again while the stack unwinds.
            settings.destination = nullptr;
            settings.sources = {};
            out_file.discard();
            throw;
        }
        settings.destination = nullptr;
    }
    settings.sources = {};
    // The compositor takes what the sources give: rows the disk could not read must not
    // pass into the picture as blank ones.
    std::optional<std::string> unread;
    for (unsigned k = 0; k < settings.source_count; ++k) {
        if (!unread && files[k].error())
            unread = cannot_read(names[k]);
        inputs[k].reset();
        files[k].close();
    }
    work.reset();
    if (unread) {
        out_file.discard();
        return unread;
    }
    if (!written)
        out_file.discard();
    if (!written || !out_file.close())
        return "Cannot write the destination file; the disk may be full.";
    return std::nullopt;
}

} // namespace viewer
