#pragma once

// Decodes an ILBM or PBM held in memory, row by row, into what the Amiga's display shows:
// colour-map indices, or RGB(A) for HAM, deep and direct-colour pictures and for pictures
// with a mask plane. Beside the file only a few rows' worth of memory is needed, and rows can
// be decoded on several threads once find_rows() has located them.

#include "tools/ilbm/ham.h"
#include "tools/ilbm/ilbm_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tools::ilbm {

// What a decoded row holds.
enum class RowKind {
    natural, // plan().format: indices, RGB or RGBA
    rgb,     // RGB, alpha dropped
    indices, // colour-map indices; only for indexed or chunky pictures of at most 8 planes
};

// Working memory for decoding one row at a time; one per thread.
struct RowScratch {
    std::vector<std::uint8_t> planes;                // every plane row of one picture row
    std::array<std::vector<std::uint8_t>, 4> values; // chunky values of groups of planes
    std::vector<std::uint8_t> rgba;
};

class PictureDecoder {
public:
    // Reads the chunks and plans the picture. Pre: `file` outlives the decoder.
    bool start(std::span<const std::uint8_t> file, std::string& error);

    const IlbmFile& file() const { return file_; }
    const PicturePlan& plan() const { return plan_; }
    std::uint32_t width() const { return plan_.width; }
    std::uint32_t height() const { return plan_.height; }
    // Bytes of one row of the kind given.
    std::size_t row_size(RowKind kind = RowKind::natural) const;

    // The next row, top to bottom, into `out` (row_size(kind) bytes). False, with a message,
    // when the picture data ends before the row is complete.
    bool next_row(std::uint8_t* out, std::string& error, RowKind kind = RowKind::natural);

    // Where the data of each picture row starts in the BODY, for the rows the data holds in
    // full; `starts` gets one more entry, the end of the last of them.
    void find_rows(std::vector<std::size_t>& starts) const;
    // Decodes the row whose data starts at `offset` (from find_rows()).
    void decode_row_at(std::size_t offset, std::uint8_t* out, RowKind kind,
                       RowScratch& scratch) const;

    // The message for data that ends at row `y`.
    std::string ends_at(std::uint32_t y) const;

private:
    void prepare(RowScratch& scratch) const;
    // Unpacks one picture row's plane rows from `offset` into scratch.planes; advances
    // `offset`. False when the data ends first.
    bool unpack(std::size_t& offset, RowScratch& scratch) const;
    void convert(RowScratch& scratch, std::uint8_t* out, RowKind kind) const;

    IlbmFile file_;
    PicturePlan plan_;
    std::span<const std::uint8_t> body_;
    RgbTables tables_; // the palette for RGB rows
    std::size_t at_ = 0;
    std::uint32_t next_y_ = 0;
    RowScratch scratch_;
    std::unique_ptr<HamTable> ham_; // HAM pictures only
};

// Finds where each picture row's data starts, band after band.
class RowLocator {
public:
    explicit RowLocator(const PictureDecoder& decoder) : decoder_(decoder) {}
    // Appends to `starts` the offset of the next row and, for each of up to `rows` rows the
    // data holds in full, the offset behind it. False once no row is left (the picture is
    // complete or its data has ended).
    bool band(std::uint32_t rows, std::vector<std::size_t>& starts);
    std::uint32_t rows_found() const { return y_; }

private:
    const PictureDecoder& decoder_;
    std::size_t offset_ = 0;
    std::uint32_t y_ = 0;
};

// Receives decoded rows in order: `count` rows of row_size(RowKind::rgb) bytes each. False
// stops the decoding.
using RowsSink = std::function<bool(const std::uint8_t* rows, std::uint32_t count)>;

// Decodes every row the data holds in full as RGB, on up to `threads` threads, and hands them
// to `sink` in order, in blocks. Returns the number of rows handed over; fewer than height()
// means the data ends early (or the sink refused).
std::uint32_t decode_rgb_rows(const PictureDecoder& decoder, unsigned threads,
                              const RowsSink& sink);

// Decodes a ByteRun1 row of `length` bytes from [at, end) into `out`, advancing `at`. A run
// passing the row's end is cut there and its surplus bytes are skipped. False when the data
// ends first. With `out` null the row is only skipped.
bool unpack_byterun1(const std::uint8_t*& at, const std::uint8_t* end, std::uint8_t* out,
                     std::size_t length);

} // namespace tools::ilbm
