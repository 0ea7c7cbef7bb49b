/*
 * Reads an IFF ILBM or PBM file in two steps. parse_ilbm walks the chunks and keeps what it finds
 * in an IlbmFile, without asking whether the parts fit together; plan_picture takes that result,
 * refuses what cannot be converted and fills a PicturePlan with layout, row size, palette and
 * output format. No pixel is decoded here. The body is a view into the caller's file bytes, so
 * those must outlive the IlbmFile. Both functions reset their output first, and after a false
 * return it may be partly filled.
 */
#include "tools/ilbm/ilbm_file.h"

#include "io/byte_order.h"
#include "pc/display.h"

#include <algorithm>
#include <cstring>

namespace tools::ilbm {

const std::array<Rgb, 16> pc_default_colours = [] {
    std::array<Rgb, 16> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const pc::Rgb c = pc::kStandardColours[i];
        out[i] = {c.r, c.g, c.b};
    }
    return out;
}();

namespace {

// The caller makes sure that four bytes can be read at `p`.
bool is_id(const std::uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// IFF identifiers are four printable ASCII characters; anything else after the FORM's end is
// trailing junk (block padding of old disks and transfers), not a chunk.
bool looks_like_id(const std::uint8_t* p) {
    return std::all_of(p, p + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// A BMHD of at least 9 bytes gives the planes; the fields it lacks stay 0.
bool read_bmhd(std::span<const std::uint8_t> data, Bmhd& b) {
    // Zeroed so that a short chunk can be copied over it: 9 bytes end with the planes and leave
    // masking, compression and aspect at 0. Bytes past 20 are ignored.
    std::array<std::uint8_t, 20> raw{};
    if (data.size() < 9) {
        return false;
    }
    std::memcpy(raw.data(), data.data(), std::min<std::size_t>(data.size(), raw.size()));
    b.width = io::load_be16(&raw[0]);
    b.height = io::load_be16(&raw[2]);
    b.x = static_cast<std::int16_t>(io::load_be16(&raw[4]));
    b.y = static_cast<std::int16_t>(io::load_be16(&raw[6]));
    b.planes = raw[8];
    b.masking = raw[9];
    b.compression = raw[10];
    b.transparent_colour = io::load_be16(&raw[12]);
    b.x_aspect = raw[14];
    b.y_aspect = raw[15];
    b.page_width = static_cast<std::int16_t>(io::load_be16(&raw[16]));
    b.page_height = static_cast<std::int16_t>(io::load_be16(&raw[18]));
    return true;
}

// A text made up of NULs comes back empty, and parse_ilbm still keeps its chunk.
std::string text_of(std::span<const std::uint8_t> data) {
    std::size_t n = data.size();
    while (n > 0 && data[n - 1] == 0) {
        --n;
    }
    std::string text(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    // A NUL inside would end the text in every reader; drop it.
    std::erase(text, '\0');
    return text;
}

std::string plural(unsigned n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

} // namespace

// Succeeds for a FORM of the right type even if BMHD or BODY is absent; plan_picture reports that.
// When a chunk is repeated the last one counts, except for texts, which are collected in file
// order.
bool parse_ilbm(std::span<const std::uint8_t> file, IlbmFile& parsed, std::string& error) {
    parsed = IlbmFile{};
    if (file.size() < 12 || !is_id(file.data(), "FORM")) {
        error = "not an IFF ILBM picture (no FORM header)";
        return false;
    }
    if (is_id(file.data() + 8, "ILBM")) {
        parsed.form = Form::ilbm;
    } else if (is_id(file.data() + 8, "PBM ")) {
        parsed.form = Form::pbm;
    } else {
        error = "not an IFF ILBM picture (a FORM of type " +
                std::string(reinterpret_cast<const char*>(file.data() + 8), 4) + ")";
        return false;
    }
    // The stored size leaves out the FORM's first 8 bytes. The sum is done in 64 bits because a
    // size of 0xFFFFFFFF would wrap in 32.
    const std::uint64_t form_end = std::uint64_t{io::load_be32(file.data() + 4)} + 8;
    std::size_t at = 12;
    // `at` never passes file.size(), so the unsigned subtraction cannot wrap; the steps below keep
    // to that.
    while (file.size() - at >= 8) {
        const std::uint8_t* header = file.data() + at;
        // The FORM's end alone does not stop the walk: with a FORM size that is too small, the
        // chunks behind it are still read.
        if (at >= form_end && !looks_like_id(header)) {
            break;
        }
        const std::uint64_t size = io::load_be32(header + 4);
        at += 8;
        const std::size_t available = file.size() - at;
        const auto data =
            file.subspan(at, static_cast<std::size_t>(std::min<std::uint64_t>(size, available)));
        // Tested before the cut-off check, so a picture cut short keeps the rows it has, while
        // other chunks count only when complete.
        if (is_id(header, "BODY")) {
            parsed.body = data;
        } else if (data.size() < size) {
            break; // a chunk cut by the end of the file: nothing more to read
        } else if (is_id(header, "BMHD")) {
            Bmhd b;
            if (!read_bmhd(data, b)) {
                // The cast loses nothing, as read_bmhd fails only below 9 bytes.
                error = "the BMHD chunk is " + plural(static_cast<unsigned>(size), "byte") +
                        " long, too short for a picture header";
                return false;
            }
            parsed.bmhd = b;
        } else if (is_id(header, "CMAP") && data.size() >= 3) {
            // A colour map without one whole entry is no colour map, as the viewer shows it.
            std::vector<Rgb> colours(data.size() / 3);
            for (std::size_t i = 0; i < colours.size(); ++i) {
                colours[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
            }
            parsed.cmap = std::move(colours);
        } else if (is_id(header, "CAMG") && data.size() >= 4) {
            parsed.camg = io::load_be32(data.data());
        } else if (is_id(header, "DCOL") && data.size() >= 3) {
            parsed.dcol = std::array<std::uint8_t, 3>{data[0], data[1], data[2]};
        } else if (is_id(header, "NAME") || is_id(header, "AUTH") || is_id(header, "ANNO") ||
                   is_id(header, "(c) ") || is_id(header, "TEXT")) {
            TextChunk t;
            std::memcpy(t.id.data(), header, 4);
            t.text = text_of(data);
            parsed.texts.push_back(std::move(t));
        }
        // Reached with a cut BODY only, since other cut chunks have left the loop above.
        if (size > available) {
            break;
        }
        // A chunk of 5 bytes whose data starts at 20 ends at 25, and the pad byte moves the next
        // header to 26.
        at += static_cast<std::size_t>(size);
        // The pad byte after an odd chunk; a missing one at the very end is forgiven.
        if (size % 2 == 1 && at < file.size()) {
            ++at;
        }
    }
    return true;
}

// Checks the chunks first, then picks the layout from form, DCOL, plane count and CAMG, and last
// the pixel format, which depends on layout and palette size.
bool plan_picture(const IlbmFile& parsed, PicturePlan& plan, std::string& error) {
    plan = PicturePlan{};
    if (!parsed.bmhd) {
        error = "the file has no BMHD chunk (picture header)";
        return false;
    }
    const Bmhd& b = *parsed.bmhd;
    if (!parsed.body) {
        error = parsed.cmap ? "the file holds only a colour map, no picture (no BODY chunk)"
                            : "the file has no BODY chunk (picture data)";
        return false;
    }
    if (b.width == 0 || b.height == 0) {
        error = "the picture is empty (" + std::to_string(b.width) + "x" +
                std::to_string(b.height) + ")";
        return false;
    }
    if (b.compression > 1) {
        error = "unknown compression " + std::to_string(b.compression) +
                " (only none and ByteRun1 are read)";
        return false;
    }
    // Lasso masking passes but sets no mask_plane, so its rows are read without one.
    if (b.masking > masking_lasso) {
        error = "unknown masking " + std::to_string(b.masking);
        return false;
    }
    plan.width = b.width;
    plan.height = b.height;
    plan.planes = b.planes;
    plan.compressed = b.compression == 1;
    plan.mask_plane = b.masking == masking_plane;
    plan.x_aspect = b.x_aspect;
    plan.y_aspect = b.y_aspect;
    const std::uint32_t camg = parsed.camg.value_or(0);
    if (plan.x_aspect == 0 || plan.y_aspect == 0) {
        // No aspect in the header: the display mode gives it (hires pixels are half as wide,
        // interlaced ones half as tall).
        plan.x_aspect = (camg & camg_hires) ? 1 : 2;
        plan.y_aspect = (camg & camg_lace) ? 1 : 2;
        if (plan.x_aspect == plan.y_aspect) {
            plan.x_aspect = plan.y_aspect = 1;
        }
    }

    const std::size_t stored = parsed.cmap ? parsed.cmap->size() : 0;
    // Makes a palette of exactly `colours` entries: a CMAP of 8 colours on 4 planes fills 0-7 and
    // leaves 8-15 black, while surplus entries are cut off.
    auto fill_palette = [&](std::size_t colours) {
        // Entries the colour map lacks are black.
        plan.palette.assign(colours, Rgb{});
        if (parsed.cmap) {
            std::copy_n(parsed.cmap->begin(), std::min(stored, colours), plan.palette.begin());
        } else if (colours <= 16) {
            // No colour map: the colours the PC shows without one.
            std::copy_n(pc_default_colours.begin(), colours, plan.palette.begin());
        } else {
            for (std::size_t i = 0; i < colours; ++i) {
                // Runs from black to white: with 32 colours entry 1 is 255 / 30 rounded down, 8,
                // and entry 31 is 255. The divisor is at least 16, as smaller palettes took the
                // branch above.
                const auto grey = static_cast<std::uint8_t>(i * 255 / (colours - 1));
                plan.palette[i] = {grey, grey, grey};
            }
        }
    };

    if (parsed.form == Form::pbm) {
        if (b.planes < 1 || b.planes > 8) {
            error = "a PBM picture has 1 to 8 bit planes, this one " + std::to_string(b.planes);
            return false;
        }
        plan.layout = Layout::chunky;
        // Chunky rows have no mask row between them, even if the header's masking is 1.
        plan.mask_plane = false;
        // Rounds up to an even length: 321 pixels take 322 bytes.
        plan.row_bytes = (plan.width + 1) & ~1u;
        // A chunky byte is a whole DAC index, whatever the planes say.
        fill_palette(256);
    } else {
        // Rounds up to whole 16-bit words: 320 pixels take 40 bytes, 321 take 42.
        plan.row_bytes = (plan.width + 15) / 16 * 2;
        // The order of these tests matters, as a plane count can fit several forms: DCOL goes
        // before the count, and HAM before the plain indexed case that would also take 5 to 8
        // planes.
        if (parsed.dcol) {
            const auto& d = *parsed.dcol;
            // 5:6:5 needs a header with 16 planes. Alpha has no place in DCOL, so its bits are 0.
            if (d[0] < 1 || d[0] > 16 || d[1] < 1 || d[1] > 16 || d[2] < 1 || d[2] > 16 ||
                d[0] + d[1] + d[2] != b.planes) {
                error = "the DCOL chunk (" + std::to_string(d[0]) + ":" + std::to_string(d[1]) +
                        ":" + std::to_string(d[2]) + " bits) does not fit " +
                        plural(b.planes, "bit plane");
                return false;
            }
            plan.layout = Layout::deep;
            plan.bits = {d[0], d[1], d[2], 0};
        } else if (b.planes == 24 || b.planes == 32) {
            plan.layout = Layout::deep;
            plan.bits = {8, 8, 8, b.planes == 32 ? 8u : 0u};
        } else if ((camg & camg_ham) && b.planes >= 1 && b.planes <= 8) {
            if (b.planes < 5) {
                error = "a HAM picture has 5 to 8 bit planes, this one " + std::to_string(b.planes);
                return false;
            }
            // 5 planes count as HAM6 and 7 as HAM8.
            plan.layout = b.planes <= 6 ? Layout::ham6 : Layout::ham8;
            const std::size_t base = plan.layout == Layout::ham6 ? 16 : 64;
            // The base colours; without a colour map HAM shows a grey ramp.
            plan.palette.assign(base, Rgb{});
            for (std::size_t i = 0; i < base; ++i) {
                if (parsed.cmap) {
                    plan.palette[i] = i < stored ? (*parsed.cmap)[i] : Rgb{};
                } else {
                    // With 16 base colours the step is 255 / 15 = 17.
                    const auto grey = static_cast<std::uint8_t>(i * 255 / (base - 1));
                    plan.palette[i] = {grey, grey, grey};
                }
            }
        } else if (b.planes >= 1 && b.planes <= 8) {
            plan.layout = Layout::indexed;
            fill_palette(std::size_t{1} << b.planes);
            // Runs after fill_palette, which has made 64 entries, and overwrites the upper half. A
            // component of 255 becomes 127.
            if ((camg & camg_ehb) && b.planes == 6) {
                // Extra half-brite: the hardware shows colours 32-63 as 0-31 at half
                // brightness, whatever the colour map holds there.
                for (std::size_t i = 0; i < 32; ++i) {
                    const Rgb c = plan.palette[i];
                    plan.palette[32 + i] = {static_cast<std::uint8_t>(c.r >> 1),
                                            static_cast<std::uint8_t>(c.g >> 1),
                                            static_cast<std::uint8_t>(c.b >> 1)};
                }
            }
        } else if (b.planes > 8 && b.planes <= 16 && parsed.cmap) {
            plan.layout = Layout::indexed;
            fill_palette(std::size_t{1} << b.planes);
        } else if (b.planes > 8 && b.planes < 24 && b.planes % 3 == 0 && !parsed.cmap) {
            const unsigned each = b.planes / 3u;
            plan.layout = Layout::deep;
            plan.bits = {each, each, each, 0};
        } else {
            error = "the picture has " + plural(b.planes, "bit plane") +
                    ", which is none of the forms read (1 to 16 with a colour map, HAM, 24 or "
                    "32 deep, or direct colour with DCOL)";
            return false;
        }
    }

    // A colour number past the palette is ignored and the picture stays opaque, as it does for HAM
    // and deep layouts.
    if (b.masking == masking_transparent &&
        (plan.layout == Layout::indexed || plan.layout == Layout::chunky) &&
        b.transparent_colour < plan.palette.size()) {
        plan.transparent_index = b.transparent_colour;
    }
    // Indices above 255 do not fit one byte, so larger palettes are converted to direct colour.
    const bool indexed = (plan.layout == Layout::indexed || plan.layout == Layout::chunky) &&
                         plan.palette.size() <= 256;
    // A transparent index alone keeps a small palette indexed, while a mask plane or alpha bits
    // vary by pixel and need RGBA.
    const bool alpha =
        plan.mask_plane || plan.bits[3] > 0 || (plan.transparent_index >= 0 && !indexed);
    plan.format = alpha ? PixelFormat::rgba : indexed ? PixelFormat::indexed : PixelFormat::rgb;
    return true;
}

} // namespace tools::ilbm
