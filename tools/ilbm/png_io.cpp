#include "tools/ilbm/png_io.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace tools::ilbm {

namespace {

// libpng reports through longjmp; the message is kept here for the caller.
struct PngErrors {
    std::string message;
};

void on_error(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    errors->message = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

} // namespace

bool read_png(std::FILE* file, IndexedPicture& picture, std::string& error) {
    PngErrors errors;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
    if (png == nullptr) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Everything that must survive the longjmp lives outside this frame's locals.
    std::vector<png_bytep> row_pointers;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        error = errors.message.empty() ? "not a PNG file" : "PNG: " + errors.message;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        error = "the PNG is not indexed (palette) colour; make an indexed one of at most 256 "
                "colours first, e.g. with `pngquant 16 picture.png`";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_packing(png); // one byte per pixel whatever the bit depth
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_set_interlace_handling(png);
    }
    png_read_update_info(png, info);

    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &palette, &entries);
    picture.palette.clear();
    for (int i = 0; i < entries; ++i) {
        picture.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    }
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
    row_pointers.resize(picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        row_pointers[y] = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
    }
    png_read_image(png, row_pointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool write_png(std::FILE* file, const IndexedPicture& picture, std::string& error) {
    if (picture.palette.empty() || picture.palette.size() > 256) {
        error = "a PNG palette holds 1 to 256 colours";
        return false;
    }
    PngErrors errors;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
    if (png == nullptr) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_color> palette;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        error = "PNG: " + errors.message;
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    int depth = 1;
    while ((std::size_t{1} << depth) < picture.palette.size()) {
        depth *= 2;
    }
    png_set_IHDR(png, info, picture.width, picture.height, depth, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (const Rgb& c : picture.palette) {
        palette.push_back({c.r, c.g, c.b});
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // Palette pictures compress best unfiltered, and a fast level keeps big pictures quick.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    png_set_packing(png);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        png_write_row(png, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace tools::ilbm
