/*
 * Reads and writes PNG through libpng, with files held whole in memory. The read_png overloads end
 * in the one on a byte span, which tests the signature and chunk lengths before read_png_core lets
 * libpng parse the file and fill a Picture. Writing goes through encode_png, whose core pulls rows
 * one at a time from a callback and appends the result to a byte vector. A libpng error stores its
 * message in PngErrors and jumps to the setjmp in the core function, which then returns false; the
 * libpng structs belong to the calling frame and are released there.
 */
#include "tools/ilbm/png_io.h"

#include "tools/ilbm/host_stream.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <numeric>

namespace tools::ilbm {

namespace {

// libpng reports through longjmp; the message is kept here for the caller.
struct PngErrors {
    std::string message;
};

// libpng requires that this does not return. The text is copied first, because after the jump the
// core functions build their error from `errors`.
void on_error(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    errors->message = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

struct Cursor {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
    auto* cursor = static_cast<Cursor*>(png_get_io_ptr(png));
    // Compared by subtraction, so a huge count cannot wrap a sum; `at` never passes data.size().
    // With 10 bytes and `at` = 8 a request for 4 fails: libpng takes a normal return to mean that
    // all `count` bytes were delivered.
    if (cursor->data.size() - cursor->at < count) {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, cursor->data.data() + cursor->at, count);
    cursor->at += count;
}

void write_to_memory(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    // No exception may cross libpng's C frames.
    try {
        out->insert(out->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// A null flush function would make libpng use its default, which treats the I/O pointer as a
// FILE*; here it is a vector.
void flush_nothing(png_structp) {}

// ILBM text chunks and the PNG keywords that mean the same.
struct TextName {
    const char* ilbm;
    const char* png;
};
// Order matters, as both directions take the first match. PNG Comment is read as ANNO, and ANNO is
// written as Comment, not Description; a TEXT chunk is written as Comment and would come back as
// ANNO.
constexpr TextName text_names[] = {
    {"NAME", "Title"},   {"AUTH", "Author"},  {"(c) ", "Copyright"},
    {"ANNO", "Comment"}, {"TEXT", "Comment"}, {"ANNO", "Description"},
};

// Where libpng's longjmp lands, nothing with a destructor may be live in the frame that called
// setjmp; the state lives in these records instead, owned by the caller's frame.
struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // libpng's destroy functions accept null struct pointers, so this also serves when creation
    // failed halfway.
    ~ReadState() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteState() { png_destroy_write_struct(&png, &info); }
};

// Pre: `png` and `info` hold a header just read. False with a message when the claimed size is
// beyond an ILBM's or beyond what `file_size` bytes of deflate data can hold.
bool check_header(png_structp png, png_infop info, std::size_t file_size, std::uint64_t max_pixels,
                  std::string& error) {
    const std::uint32_t width = png_get_image_width(png, info);
    const std::uint32_t height = png_get_image_height(png, info);
    if (width > max_picture_side || height > max_picture_side) {
        error = "the PNG is " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels; an ILBM picture is at most " + std::to_string(max_picture_side) +
                " pixels each way";
        return false;
    }
    if (std::uint64_t{width} * height > max_pixels) {
        error = "the PNG is " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels, more than the " + std::to_string(max_pixels) + " allowed";
        return false;
    }
    // Deflate expands at most about 1032 to 1; every row also carries a filter byte.
    const std::uint64_t inflated =
        std::uint64_t{height} * (1 + std::uint64_t{png_get_rowbytes(png, info)});
    // An 8-bit RGB picture of 1000x1000 inflates to 1000 * 3001 = 3,001,000 bytes and so needs a
    // file of at least 2669 bytes. The fixed 65536 lets small pictures through whatever their file
    // size. The row size is the file's own, as no transformation has been requested yet.
    if (inflated > 1100 * std::uint64_t{file_size} + 65536) {
        error = "the PNG claims " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels, more than its " + std::to_string(file_size) + " bytes can hold";
        return false;
    }
    return true;
}

// libpng takes a chunk's memory as its length says before it reads the chunk; a length beyond
// the end of the file is refused here first.
bool chunks_fit(std::span<const std::uint8_t> file, std::string& error) {
    // Skips the signature; the caller has made sure of those 8 bytes. `at` moves on only when a
    // chunk fits, so file.size() - at cannot wrap.
    std::size_t at = 8;
    while (file.size() - at >= 8) {
        const std::uint64_t length = std::uint64_t{file[at]} << 24 |
                                     std::uint64_t{file[at + 1]} << 16 |
                                     std::uint64_t{file[at + 2]} << 8 | file[at + 3];
        // The 12 are length, type and CRC: an IHDR of 13 bytes moves `at` from 8 to 33. The sum is
        // 64-bit, so a length of 0xFFFFFFFF does not wrap.
        if (length + 12 > file.size() - at) {
            error = "PNG: a chunk claims " + std::to_string(length) +
                    " bytes, more than the file holds";
            return false;
        }
        if (std::memcmp(file.data() + at + 4, "IEND", 4) == 0) {
            break;
        }
        at += static_cast<std::size_t>(length) + 12;
    }
    return true;
}

bool read_png_core(ReadState& s, Cursor& cursor, Picture& picture, std::string& error,
                   PngErrors& errors, std::uint64_t max_pixels) {
    std::vector<png_bytep> row_pointers;
    if (setjmp(png_jmpbuf(s.png))) {
        error = "PNG: " + errors.message;
        return false;
    }
    // Opens libpng's own limits to the PNG maximum of 2^31 - 1, leaving the decision on size to
    // check_header and its messages.
    png_set_user_limits(s.png, 0x7FFFFFFF, 0x7FFFFFFF);
    // A compressed text may expand to a megabyte more than the file.
    png_set_chunk_malloc_max(s.png, cursor.data.size() + (std::size_t{1} << 20));
    png_set_read_fn(s.png, &cursor, read_from_memory);
    png_read_info(s.png, s.info);
    // Has to come before any pixel memory is taken; `picture` is still unchanged at this point.
    if (!check_header(s.png, s.info, cursor.data.size(), max_pixels, error)) {
        return false;
    }
    const int colour_type = png_get_color_type(s.png, s.info);
    picture.width = png_get_image_width(s.png, s.info);
    picture.height = png_get_image_height(s.png, s.info);
    picture.palette.clear();
    picture.alpha.clear();
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        picture.format = PixelFormat::indexed;
        png_set_packing(s.png);
        png_colorp palette = nullptr;
        int entries = 0;
        png_get_PLTE(s.png, s.info, &palette, &entries);
        for (int i = 0; i < entries; ++i) {
            picture.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
        }
        png_bytep trans = nullptr;
        int trans_count = 0;
        if (png_get_tRNS(s.png, s.info, &trans, &trans_count, nullptr) != 0 && trans_count > 0) {
            // tRNS may be shorter than the palette, and the entries it leaves out are opaque: four
            // colours with a tRNS of {0} give 0, 255, 255, 255. Without tRNS `alpha` stays empty.
            picture.alpha.assign(picture.palette.size(), 255);
            for (int i = 0; i < trans_count && i < entries; ++i) {
                picture.alpha[static_cast<std::size_t>(i)] = trans[i];
            }
        }
    } else {
        // png_set_expand turns a tRNS colour into a full alpha channel, so tRNS counts as alpha
        // here. Together with the two calls after it, grey, 16-bit and RGB forms all end as 3 or 4
        // bytes a pixel.
        const bool alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 ||
                           png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
        png_set_expand(s.png);
        png_set_strip_16(s.png);
        png_set_gray_to_rgb(s.png);
        picture.format = alpha ? PixelFormat::rgba : PixelFormat::rgb;
    }
    // Has to precede png_read_update_info, which fixes the row layout from the transformations
    // requested so far.
    const int passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    const std::size_t row_size = std::size_t{picture.width} * channels_of(picture.format);
    // The rows below are laid out row_size apart; a longer libpng row would write past its place.
    if (png_get_rowbytes(s.png, s.info) != row_size) {
        error = "PNG: unexpected row layout";
        return false;
    }
    picture.pixels.clear();
    if (passes > 1) {
        // Interlaced rows are revisited by every pass: the whole picture at once, within the
        // bound the header check set.
        picture.pixels.assign(row_size * picture.height, 0);
        row_pointers.resize(picture.height);
        for (std::uint32_t y = 0; y < picture.height; ++y) {
            row_pointers[y] = picture.pixels.data() + y * row_size;
        }
        png_read_image(s.png, row_pointers.data());
    } else {
        // Taken as the rows arrive, so a file that ends early costs little more than it held.
        for (std::uint32_t y = 0; y < picture.height; ++y) {
            picture.pixels.resize(picture.pixels.size() + row_size);
            // The pointer is taken after the resize, which may move the buffer.
            png_read_row(s.png, picture.pixels.data() + y * row_size, nullptr);
        }
    }
    // Reads the chunks after the pixels, so it must precede png_get_text: texts may stand on
    // either side of the image data.
    png_read_end(s.png, s.info);
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(s.png, s.info, &texts, &count);
    picture.texts.clear();
    for (int i = 0; i < count; ++i) {
        for (const TextName& name : text_names) {
            if (std::strcmp(texts[i].key, name.png) == 0) {
                TextChunk t;
                std::memcpy(t.id.data(), name.ilbm, 4);
                t.text.assign(texts[i].text, texts[i].text_length);
                picture.texts.push_back(std::move(t));
                break;
            }
        }
    }
    png_uint_32 ppu_x = 0, ppu_y = 0;
    int unit = 0;
    picture.x_aspect = picture.y_aspect = 1;
    if (png_get_pHYs(s.png, s.info, &ppu_x, &ppu_y, &unit) != 0 && ppu_x > 0 && ppu_y > 0 &&
        ppu_x != ppu_y) {
        // A pixel's width is to its height as ppu_y is to ppu_x; kept in a byte each.
        std::uint64_t x = ppu_y, y = ppu_x;
        const std::uint64_t g = std::gcd(x, y);
        x /= g;
        y /= g;
        // Halves both sides, rounding up so that neither reaches 0: ppu_x = 1000 and ppu_y = 1201
        // go 1201:1000, 601:500, 301:250, 151:125.
        while (x > 255 || y > 255) {
            x = (x + 1) / 2;
            y = (y + 1) / 2;
        }
        picture.x_aspect = static_cast<std::uint8_t>(std::max<std::uint64_t>(x, 1));
        picture.y_aspect = static_cast<std::uint8_t>(std::max<std::uint64_t>(y, 1));
    }
    return true;
}

// The containers belong to the caller's frame, so they are destroyed there whether this returns
// normally or through the setjmp branch. On failure `out` may hold part of a file.
bool encode_png_core(WriteState& s, const Picture& layout, const RowSource& rows,
                     std::vector<std::uint8_t>& out, std::string& error, PngErrors& errors,
                     std::vector<std::uint8_t>& row, std::vector<png_color>& palette,
                     std::vector<png_text>& texts, std::vector<std::string>& keys) {
    if (setjmp(png_jmpbuf(s.png))) {
        error = "PNG: " + errors.message;
        return false;
    }
    png_set_write_fn(s.png, &out, write_to_memory, flush_nothing);
    int depth = 8;
    int colour_type = PNG_COLOR_TYPE_RGB;
    if (layout.format == PixelFormat::indexed) {
        colour_type = PNG_COLOR_TYPE_PALETTE;
        depth = 1;
        // Doubling keeps to the depths PNG allows, 1, 2, 4 and 8: 16 colours give 4, 17 give 8.
        // encode_png has refused more than 256, so the loop stops at 8.
        while ((std::size_t{1} << depth) < layout.palette.size()) {
            depth *= 2;
        }
    } else if (layout.format == PixelFormat::rgba) {
        colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    }
    png_set_IHDR(s.png, s.info, layout.width, layout.height, depth, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.format == PixelFormat::indexed) {
        for (const Rgb& c : layout.palette) {
            palette.push_back({c.r, c.g, c.b});
        }
        png_set_PLTE(s.png, s.info, palette.data(), static_cast<int>(palette.size()));
        // Entries missing at the end of tRNS count as opaque, so trailing 255s are left off: {0,
        // 255, 128, 255} is written as three entries, and an all-opaque palette gets no tRNS.
        std::size_t last = layout.alpha.size();
        while (last > 0 && layout.alpha[last - 1] == 255) {
            --last;
        }
        if (last > 0) {
            png_set_tRNS(s.png, s.info, layout.alpha.data(), static_cast<int>(last), nullptr);
        }
        // Palette pictures compress best unfiltered.
        png_set_filter(s.png, 0, PNG_FILTER_NONE);
    }
    // text.key points into these strings, and a reallocation would move short ones stored inline.
    // Each chunk adds at most one key, so the reserved room suffices.
    keys.reserve(layout.texts.size());
    for (const TextChunk& t : layout.texts) {
        for (const TextName& name : text_names) {
            if (std::memcmp(t.id.data(), name.ilbm, 4) == 0) {
                keys.emplace_back(name.png);
                png_text text{};
                text.compression = PNG_TEXT_COMPRESSION_NONE;
                text.key = keys.back().data();
                text.text = const_cast<char*>(t.text.c_str());
                text.text_length = t.text.size();
                texts.push_back(text);
                break;
            }
        }
    }
    if (!texts.empty()) {
        png_set_text(s.png, s.info, texts.data(), static_cast<int>(texts.size()));
    }
    if (layout.x_aspect != 0 && layout.y_aspect != 0 && layout.x_aspect != layout.y_aspect) {
        // Swapped because pHYs counts pixels per unit, and wider pixels mean fewer across. Aspect
        // 10:11 is written as 11 by 10, which read_png_core turns back into 10:11.
        png_set_pHYs(s.png, s.info, layout.y_aspect, layout.x_aspect, PNG_RESOLUTION_UNKNOWN);
    }
    // A fast level keeps big pictures quick.
    png_set_compression_level(s.png, 3);
    png_write_info(s.png, s.info);
    // The row source delivers one byte per index; libpng packs them to the chosen depth.
    png_set_packing(s.png);
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        if (!rows(row.data(), error)) {
            return false;
        }
        png_write_row(s.png, row.data());
    }
    png_write_end(s.png, s.info);
    return true;
}

} // namespace

bool read_png(std::span<const std::uint8_t> file, Picture& picture, std::string& error,
              std::uint64_t max_pixels) {
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    if (!chunks_fit(file, error)) {
        return false;
    }
    PngErrors errors;
    // Declared after `errors`, so it is destroyed first and libpng's pointer to `errors` stays
    // good to the end.
    ReadState s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
    if (s.png == nullptr || (s.info = png_create_info_struct(s.png)) == nullptr) {
        error = "out of memory";
        return false;
    }
    Cursor cursor{file, 0};
    return read_png_core(s, cursor, picture, error, errors, max_pixels);
}

// Takes in the whole file first, since the checks compare its claims with its real length;
// max_pixels keeps its default.
bool read_png(std::FILE* file, Picture& picture, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!read_whole_file(file, bytes)) {
        error = "read error";
        return false;
    }
    return read_png(bytes, picture, error);
}

bool read_png(std::FILE* file, IndexedPicture& picture, std::string& error) {
    // Read into a temporary so that `picture` changes only on success; transparency and texts are
    // not carried over.
    Picture p;
    if (!read_png(file, p, error)) {
        return false;
    }
    if (p.format != PixelFormat::indexed) {
        error = "the PNG is not indexed (palette) colour";
        return false;
    }
    picture.width = p.width;
    picture.height = p.height;
    picture.pixels = std::move(p.pixels);
    picture.palette = std::move(p.palette);
    picture.x_aspect = p.x_aspect;
    picture.y_aspect = p.y_aspect;
    return true;
}

bool encode_png(const Picture& layout, const RowSource& rows, std::vector<std::uint8_t>& out,
                std::string& error) {
    if (layout.format == PixelFormat::indexed &&
        (layout.palette.empty() || layout.palette.size() > 256)) {
        error = "a PNG palette holds 1 to 256 colours";
        return false;
    }
    PngErrors errors;
    WriteState s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
    if (s.png == nullptr || (s.info = png_create_info_struct(s.png)) == nullptr) {
        error = "out of memory";
        return false;
    }
    std::vector<std::uint8_t> row(std::size_t{layout.width} * channels_of(layout.format));
    std::vector<png_color> palette;
    std::vector<png_text> texts;
    std::vector<std::string> keys;
    out.clear();
    return encode_png_core(s, layout, rows, out, error, errors, row, palette, texts, keys);
}

bool write_png(std::FILE* file, const Picture& picture, std::string& error) {
    const std::size_t row_size = std::size_t{picture.width} * channels_of(picture.format);
    std::uint32_t y = 0;
    std::vector<std::uint8_t> out;
    const bool ok = encode_png(
        picture,
        [&](std::uint8_t* row, std::string&) {
            // Relies on encode_png asking for each row once, from the top; pixels must hold height
            // * row_size bytes.
            std::memcpy(row, picture.pixels.data() + y++ * row_size, row_size);
            return true;
        },
        out, error);
    if (!ok) {
        return false;
    }
    // Nothing reaches the file until the whole encoding has succeeded.
    if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
        error = "write failed";
        return false;
    }
    return true;
}

bool write_png(std::FILE* file, const IndexedPicture& picture, std::string& error) {
    return write_png(file, as_picture(picture), error);
}

} // namespace tools::ilbm
