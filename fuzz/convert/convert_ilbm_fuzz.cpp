// Any bytes through the converters' picture reader, row by row and on threads (which must
// agree); a picture read in full then goes through the PNG writer and reader and through the
// ILBM writer and reader, and must come back as it was.

#include "tools/ilbm/ilbm_decode.h"
#include "tools/ilbm/ilbm_encode.h"
#include "tools/ilbm/png_io.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ti = tools::ilbm;

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The picture as RGBA, whatever its format.
std::vector<std::uint8_t> rgba_of(const ti::Picture& p) {
    std::vector<std::uint8_t> out;
    const unsigned channels = ti::channels_of(p.format);
    for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i) {
        if (p.format == ti::PixelFormat::indexed) {
            const std::uint8_t index = p.pixels[i];
            const ti::Rgb c = p.palette[index];
            out.insert(out.end(), {c.r, c.g, c.b,
                                   index < p.alpha.size() ? p.alpha[index] : std::uint8_t{255}});
        } else {
            out.insert(out.end(), p.pixels.begin() + static_cast<std::ptrdiff_t>(channels * i),
                       p.pixels.begin() + static_cast<std::ptrdiff_t>(channels * i + 3));
            out.push_back(channels == 4 ? p.pixels[channels * i + 3] : 255);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ti::PictureDecoder serial;
    std::string error;
    if (!serial.start({data, size}, error)) {
        return 0;
    }
    // Rows one by one, natural and as RGB.
    ti::PictureDecoder as_rgb;
    check(as_rgb.start({data, size}, error));
    ti::Picture picture;
    picture.width = serial.width();
    picture.height = serial.height();
    picture.format = serial.plan().format;
    if (picture.format == ti::PixelFormat::indexed) {
        picture.palette = serial.plan().palette;
        if (serial.plan().transparent_index >= 0) {
            picture.alpha.assign(picture.palette.size(), 255);
            picture.alpha[static_cast<std::size_t>(serial.plan().transparent_index)] = 0;
        }
    }
    std::vector<std::uint8_t> row(serial.row_size());
    std::vector<std::uint8_t> rgb_row(serial.row_size(ti::RowKind::rgb));
    std::vector<std::uint8_t> rgb;
    std::uint32_t rows = 0;
    while (rows < serial.height() && serial.next_row(row.data(), error)) {
        picture.pixels.insert(picture.pixels.end(), row.begin(), row.end());
        check(as_rgb.next_row(rgb_row.data(), error, ti::RowKind::rgb));
        rgb.insert(rgb.end(), rgb_row.begin(), rgb_row.end());
        ++rows;
    }
    // The same rows on threads.
    std::vector<std::uint8_t> threaded;
    const std::uint32_t handed =
        ti::decode_rgb_rows(serial, 3, [&](const std::uint8_t* rows_data, std::uint32_t count) {
            threaded.insert(threaded.end(), rows_data, rows_data + count * rgb_row.size());
            return true;
        });
    check(handed == rows && threaded == rgb);
    if (rows < serial.height() || std::size_t{picture.width} * picture.height > 65536) {
        return 0;
    }

    // Through the PNG writer and reader.
    std::uint32_t y = 0;
    std::vector<std::uint8_t> png;
    const std::size_t row_size = row.size();
    check(ti::encode_png(
        picture,
        [&](std::uint8_t* out, std::string&) {
            std::memcpy(out, picture.pixels.data() + y++ * row_size, row_size);
            return true;
        },
        png, error));
    ti::Picture back;
    check(ti::read_png(png, back, error));
    check(back.width == picture.width && back.height == picture.height);
    const std::vector<std::uint8_t> want = rgba_of(picture);
    check(rgba_of(back) == want);

    // Through the ILBM writer and this reader: deep keeps every pixel, alpha included.
    std::vector<std::uint8_t> file;
    check(ti::encode_ilbm(picture, {ti::IlbmForm::deep, false}, file, error));
    ti::PictureDecoder again;
    check(again.start(file, error));
    std::vector<std::uint8_t> got;
    std::vector<std::uint8_t> again_row(again.row_size());
    for (std::uint32_t r = 0; r < again.height(); ++r) {
        check(again.next_row(again_row.data(), error));
        const unsigned channels = ti::channels_of(again.plan().format);
        for (std::uint32_t x = 0; x < again.width(); ++x) {
            got.insert(got.end(), again_row.begin() + channels * x,
                       again_row.begin() + channels * x + 3);
            got.push_back(channels == 4 ? again_row[channels * x + 3] : 255);
        }
    }
    check(got == want);
    return 0;
}
