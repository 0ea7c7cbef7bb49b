/*
 * Encodes a rendered RGBA frame into a PNG file through libpng, row by row. The frame is checked
 * before the file is opened, so a bad one never truncates an existing file. libpng failures jump
 * back into write_png, which frees the libpng structures and returns false with the message in the
 * caller's string.
 */
#include "host/snapshot/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {

namespace {

// libpng reports errors by calling back; the message is kept and the write unwinds
// through setjmp.
void on_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    // libpng requires that an error handler does not return to it.
    png_longjmp(png, 1);
}

// Warnings are dropped; with no handler given, libpng would print them to stderr.
void on_warning(png_structp, png_const_charp) {}

struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f)
            std::fclose(f);
    }
};

} // namespace

bool write_png(const pc::PixelFrame& frame, const std::string& path, std::string& error) {
    // The product is taken in size_t so it cannot overflow int; a 640x400 frame needs 1,024,000
    // bytes.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() < size_t(frame.width) * size_t(frame.height) * 4) {
        error = "no picture to write";
        return false;
    }
    File file;
    file.f = std::fopen(path.c_str(), "wb");
    if (!file.f) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
    if (!png) {
        error = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Rows as RGB, alpha dropped: the display has none.
    std::vector<png_byte> row(size_t(frame.width) * 3);
    // setjmp gives 0 at first and non-zero when on_error jumps back. The row buffer and file are
    // created above it, so the jump skips no destructor and both are still released on return.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (error.empty())
            error = "libpng could not start";
        return false;
    }
    png_init_io(png, file.f);
    png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* src = &frame.rgba[size_t(y) * frame.width * 4];
        for (int x = 0; x < frame.width; ++x) {
            row[size_t(x) * 3 + 0] = src[x * 4 + 0];
            row[size_t(x) * 3 + 1] = src[x * 4 + 1];
            row[size_t(x) * 3 + 2] = src[x * 4 + 2];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Flushing here brings out late write errors such as a full disk, which the fclose in ~File
    // would drop.
    if (std::fflush(file.f) != 0 || std::ferror(file.f)) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace host
