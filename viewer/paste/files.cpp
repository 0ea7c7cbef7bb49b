#include "viewer/paste/files.h"

#include "pc/dos/dos.h"
#include "pc/dos/dos_stream.h"
#include "pc/pc.h"

#include <array>
#include <cstdio>
#include <optional>

namespace viewer {

namespace {

using pc::dos::OpenMode;

std::string in_quotes(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// Reads a source's header to see whether the compositor can take it, then puts the file back
// at its start.
std::optional<std::string> check_source(pc::dos::File& file, std::string_view name,
                                        image::ImageDescriptor& d,
                                        const image::ImageDescriptor* first) {
    {
        pc::dos::DosInputStream in(file);
        image::ColourMap colours;
        if (image::iff_read_header(in, d, colours) != 0)
            return in_quotes(name) + " is not an IFF ILBM picture.";
    }
    if (d.width > kPasteMaxSourceWidth)
        return in_quotes(name) + " is wider than 2400 pixels.";
    if (first && (d.planes != first->planes || d.masking != first->masking))
        return in_quotes(name) + " has other planes or masking than the first image.";
    if (!file.seek(0))
        return "Cannot read " + in_quotes(name) + ".";
    return std::nullopt;
}

// The directory part of a full DOS path, with its last backslash.
std::string directory_of(const std::string& full) {
    return full.substr(0, full.rfind('\\') + 1);
}

// A new file in `directory` that no other file is using.
std::optional<std::pair<std::string, pc::dos::File>>
create_temporary(pc::dos::Dos& dos, const std::string& directory) {
    for (int n = 0; n < 1000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "PASTE%03d.$$$", n);
        std::string path = directory + name;
        auto file = dos.open(path, OpenMode::CreateNew);
        if (file)
            return std::pair{path, std::move(*file)};
        if (file.error() != pc::dos::DosError::FileExists)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> paste_to_file(pc::Pc& pc, const PasteFields& fields,
                                         PasteSettings& settings) {
    pc::dos::Dos& dos = pc.dos();
    const std::string destination = trimmed(fields.destination);

    std::array<pc::dos::File, kPasteSources> files;
    std::array<image::ImageDescriptor, kPasteSources> headers{};
    for (unsigned k = 0; k < settings.source_count; ++k) {
        const std::string name = trimmed(fields.names[k]);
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

    auto full = dos.full_path(destination);
    auto status = full ? dos.stat(*full) : pc::dos::Result<pc::dos::FileStatus>(full.error());
    const bool exists = status.ok();
    if (!full || (exists && status->is_directory()))
        return "Cannot create the destination file " + in_quotes(destination) + ".";
    const bool device = exists && status->kind == pc::dos::FileStatus::Kind::Device;

    // The picture goes to a new file beside the destination, which takes the destination's
    // place only once it is whole: a failed paste leaves the old file, and a destination that
    // is also a source is read to the end first.
    std::string written_path = *full;
    pc::dos::File out_file;
    if (device) {
        auto opened = dos.open(*full, OpenMode::Write);
        if (!opened)
            return "Cannot create the destination file " + in_quotes(destination) + ".";
        out_file = std::move(*opened);
    } else {
        auto temporary = create_temporary(dos, directory_of(*full));
        if (!temporary)
            return "Cannot create a file beside " + in_quotes(destination) + ".";
        written_path = temporary->first;
        out_file = std::move(temporary->second);
    }

    std::array<std::optional<pc::dos::DosInputStream>, kPasteSources> inputs;
    for (unsigned k = 0; k < settings.source_count; ++k) {
        inputs[k].emplace(files[k]);
        settings.sources[k] = &*inputs[k];
    }
    bool written;
    {
        pc::dos::DosOutputStream out(out_file);
        settings.destination = &out;
        written = paste_compose(settings, work.bytes()) == 0 && out.flush();
        settings.destination = nullptr;
    }
    written = out_file.close().ok() && written;
    settings.sources = {};
    for (unsigned k = 0; k < settings.source_count; ++k) {
        inputs[k].reset();
        files[k].close();
    }
    work.reset();

    if (device)
        return written
                   ? std::nullopt
                   : std::optional<std::string>("Cannot write to " + in_quotes(destination) + ".");
    if (!written) {
        dos.remove(written_path);
        return "Cannot write the destination file; the disk may be full.";
    }
    // The name as typed, so that a new file gets its letters as the user wrote them.
    if (exists && !dos.remove(destination)) {
        dos.remove(written_path);
        return "Cannot replace the destination file " + in_quotes(destination) + ".";
    }
    if (!dos.rename(written_path, destination))
        return "The picture is in " + written_path + "; it cannot be renamed.";
    return std::nullopt;
}

} // namespace viewer
