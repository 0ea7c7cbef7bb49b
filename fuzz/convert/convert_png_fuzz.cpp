// Any bytes through png2ilbm's PNG reader; a picture it takes is written as an ILBM in the form
// the first byte picks, which must decode: a deep one to exactly the pixels read.

#include "tools/ilbm/ilbm_decode.h"
#include "tools/ilbm/ilbm_encode.h"
#include "tools/ilbm/png_io.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ti = tools::ilbm;

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ti::Picture picture;
    std::string error;
    // A few megapixels at most, so that one input stays within the fuzzer's memory.
    if (!ti::read_png({data, size}, picture, error, std::uint64_t{1} << 22)) {
        return 0;
    }
    const unsigned channels = ti::channels_of(picture.format);
    check(picture.pixels.size() == std::size_t{picture.width} * picture.height * channels);
    check(picture.width <= ti::max_picture_side && picture.height <= ti::max_picture_side);
    if (std::size_t{picture.width} * picture.height > 16384 || picture.width == 0) {
        return 0;
    }
    static constexpr ti::IlbmForm forms[] = {ti::IlbmForm::indexed, ti::IlbmForm::deep,
                                             ti::IlbmForm::ham6, ti::IlbmForm::ham8};
    const ti::EncodeOptions options{forms[data[size - 1] % 4], (data[size - 1] & 4) != 0};
    std::vector<std::uint8_t> file;
    if (!ti::encode_ilbm(picture, options, file, error)) {
        check(options.form == ti::IlbmForm::indexed); // only indexed may have too many colours
        return 0;
    }
    ti::PictureDecoder decoder;
    check(decoder.start(file, error));
    std::vector<std::uint8_t> row(decoder.row_size(ti::RowKind::rgb));
    for (std::uint32_t y = 0; y < decoder.height(); ++y) {
        check(decoder.next_row(row.data(), error, ti::RowKind::rgb));
        if (options.form != ti::IlbmForm::deep) {
            continue;
        }
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::size_t i = std::size_t{y} * picture.width + x;
            ti::Rgb want;
            if (picture.format == ti::PixelFormat::indexed) {
                // An index beyond the palette shows as black.
                const std::uint8_t index = picture.pixels[i];
                want = index < picture.palette.size() ? picture.palette[index] : ti::Rgb{};
            } else {
                want = {picture.pixels[channels * i], picture.pixels[channels * i + 1],
                        picture.pixels[channels * i + 2]};
            }
            check(row[3 * x] == want.r && row[3 * x + 1] == want.g && row[3 * x + 2] == want.b);
        }
    }
    return 0;
}
