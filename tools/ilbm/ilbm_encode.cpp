/*
 * Turns a Picture into the bytes of an IFF ILBM file, built in the caller's vector. encode_ilbm
 * checks the size, opens the FORM, hands over to one of three encoders and patches the FORM size
 * last. Each encoder settles a Header first, because write_header puts it in the file at once, and
 * then goes row by row: PlaneSplitter turns chunky values into plane rows, BodyWriter packs them,
 * and a mask row, if there is one, follows the colour planes. They share one ChunkWriter, whose
 * size offsets stay valid because bytes are appended or patched in place.
 */
#include "tools/ilbm/ilbm_encode.h"

#include "io/byte_order.h"
#include "tools/ilbm/ham.h"
#include "tools/ilbm/ilbm_file.h"
#include "viewer/image/ilbm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace tools::ilbm {

namespace {

// Builds an IFF file in memory; sizes are patched when a chunk or the FORM ends.
class ChunkWriter {
public:
    // Clears the caller's vector and keeps a reference to it, so the vector must outlive the
    // writer. The FORM size at offset 4 stays 0 until finish().
    ChunkWriter(std::vector<std::uint8_t>& out, const char* form_type) : out_(out) {
        out_.clear();
        put_id("FORM");
        put32(0);
        put_id(form_type);
    }
    // Reads exactly four characters, so `id` need not end in a NUL.
    void put_id(const char* id) {
        for (int i = 0; i < 4; ++i) {
            out_.push_back(static_cast<std::uint8_t>(id[i]));
        }
    }
    void put32(std::uint32_t v) {
        out_.resize(out_.size() + 4);
        io::store_be32(out_.data() + out_.size() - 4, v);
    }
    void put16(std::uint16_t v) {
        out_.resize(out_.size() + 2);
        io::store_be16(out_.data() + out_.size() - 2, v);
    }
    void put8(std::uint8_t v) { out_.push_back(v); }
    // Starts a chunk; returns where its size goes.
    std::size_t begin(const char* id) {
        put_id(id);
        put32(0);
        // An offset, not a pointer, since later appends may reallocate the vector. For a BMHD
        // begun at offset 12 it is 16.
        return out_.size() - 4;
    }
    // Takes the offset begin() returned. With the BMHD's size at 16 and its data ending at 40, the
    // size is 40 - 16 - 4 = 20.
    void end(std::size_t size_at) {
        const std::size_t size = out_.size() - size_at - 4;
        patch(size_at, static_cast<std::uint32_t>(size));
        // The pad byte keeps the next chunk on an even offset; it is added after the size is
        // patched and so is not counted in it.
        if (size % 2 == 1) {
            out_.push_back(0);
        }
    }
    // The FORM size leaves out the first 8 bytes but counts the pad bytes, so this must follow the
    // last end().
    void finish() { patch(4, static_cast<std::uint32_t>(out_.size() - 8)); }
    std::vector<std::uint8_t>& bytes() { return out_; }

private:
    void patch(std::size_t at, std::uint32_t v) { io::store_be32(out_.data() + at, v); }
    std::vector<std::uint8_t>& out_;
};

// What the encoders decide for themselves; size, aspect and texts come from the Picture. A zero
// camg or an empty cmap leaves its chunk out.
struct Header {
    unsigned planes = 0;
    std::uint8_t masking = 0;
    std::uint16_t transparent_colour = 0;
    std::vector<Rgb> cmap;
    std::uint32_t camg = 0;
};

// FORM, BMHD, CAMG, CMAP and the texts; returns where the BODY's size goes.
std::size_t write_header(ChunkWriter& w, const Picture& p, const Header& h) {
    std::size_t at = w.begin("BMHD");
    w.put16(static_cast<std::uint16_t>(p.width));
    w.put16(static_cast<std::uint16_t>(p.height));
    w.put16(0);
    w.put16(0);
    w.put8(static_cast<std::uint8_t>(h.planes));
    w.put8(h.masking);
    w.put8(1); // ByteRun1
    w.put8(0);
    w.put16(h.transparent_colour);
    // A zero here would make plan_picture ignore both aspect values and derive them from the
    // display mode, so 0 is stored as 1.
    w.put8(p.x_aspect == 0 ? 1 : p.x_aspect);
    w.put8(p.y_aspect == 0 ? 1 : p.y_aspect);
    w.put16(static_cast<std::uint16_t>(p.width));
    w.put16(static_cast<std::uint16_t>(p.height));
    w.end(at);
    if (h.camg != 0) {
        at = w.begin("CAMG");
        w.put32(h.camg);
        w.end(at);
    }
    if (!h.cmap.empty()) {
        at = w.begin("CMAP");
        for (const Rgb& c : h.cmap) {
            w.put8(c.r);
            w.put8(c.g);
            w.put8(c.b);
        }
        // 2^planes entries: always an even size. Other counts would need the pad counted.
        w.end(at);
    }
    for (const TextChunk& t : p.texts) {
        at = w.begin(t.id.data());
        for (char c : t.text) {
            w.put8(static_cast<std::uint8_t>(c));
        }
        // Added before end(), so the NUL is counted and end() adds no pad: a text of 5 characters
        // gives a chunk of 6. text_of strips it again on reading.
        if (t.text.size() % 2 == 1) {
            w.put8(0);
        }
        w.end(at);
    }
    // The BODY stays open: the encoder appends its rows, then passes this offset to end().
    return w.begin("BODY");
}

// Packs plane rows into the BODY.
class BodyWriter {
public:
    BodyWriter(ChunkWriter& w, std::uint32_t row_bytes)
        : w_(w), row_bytes_(row_bytes), packed_(viewer::image::packed_bound(row_bytes)) {}
    // `row` must hold row_bytes_ bytes. Rows are packed one at a time, so no run crosses from one
    // plane row into the next. The append counts from packed_.data(), whatever pack_row does with
    // its pointer arguments.
    void plane_row(const std::uint8_t* row) {
        const std::uint8_t* source = row;
        std::uint8_t* destination = packed_.data();
        const std::uint32_t n = viewer::image::pack_row(source, destination, row_bytes_);
        w_.bytes().insert(w_.bytes().end(), packed_.data(), packed_.data() + n);
    }

private:
    ChunkWriter& w_;
    std::uint32_t row_bytes_;
    std::vector<std::uint8_t> packed_;
};

// Chunky values of one row -> `planes` plane rows of `row_bytes` in `planes_out`.
class PlaneSplitter {
public:
    // Rows are padded to whole 16-bit words: width 17 gives 32 / 16 * 2 = 4 bytes, so 32 values of
    // which the last 15 are padding. They start as zero and stay so while callers write just
    // `width` values. `planes` is at most 8, the size of rows_.
    PlaneSplitter(std::uint32_t width, unsigned planes)
        : row_bytes_((width + 15) / 16 * 2), planes_(planes),
          values_(std::size_t{row_bytes_} * 8, 0), data_(std::size_t{row_bytes_} * planes) {
        for (unsigned p = 0; p < planes; ++p) {
            // These point into data_, so a copy of the splitter would still point at the
            // original's buffer.
            rows_[p] = data_.data() + std::size_t{p} * row_bytes_;
        }
    }
    std::uint8_t* values() { return values_.data(); }
    void split() { indices_to_planes(values_.data(), planes_, row_bytes_, rows_.data()); }
    const std::uint8_t* plane(unsigned p) const { return rows_[p]; }
    std::uint32_t row_bytes() const { return row_bytes_; }

private:
    std::uint32_t row_bytes_;
    unsigned planes_;
    std::vector<std::uint8_t> values_;
    std::vector<std::uint8_t> data_;
    std::array<std::uint8_t*, 8> rows_{};
};

// The mask plane row of a row's opacities.
void mask_row(const std::uint8_t* alpha, std::size_t stride, std::uint32_t width, std::uint8_t* row,
              std::uint32_t row_bytes) {
    // The buffer is reused for each row, so old bits must go; this also leaves the padding bits
    // masked out.
    std::memset(row, 0, row_bytes);
    for (std::uint32_t x = 0; x < width; ++x) {
        if (alpha[x * stride] >= opaque_from) {
            // The leftmost pixel is the top bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
            row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
        }
    }
}

// Gives the deep and HAM encoders one pixel form. An index past the palette becomes black, one
// past the alpha table opaque.
std::vector<std::uint8_t> to_rgba(const Picture& p) {
    const std::size_t n = std::size_t{p.width} * p.height;
    std::vector<std::uint8_t> out(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* o = out.data() + 4 * i;
        if (p.format == PixelFormat::indexed) {
            const std::uint8_t index = p.pixels[i];
            const Rgb c = index < p.palette.size() ? p.palette[index] : Rgb{};
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
            o[3] = index < p.alpha.size() ? p.alpha[index] : 255;
        } else if (p.format == PixelFormat::rgb) {
            std::memcpy(o, p.pixels.data() + 3 * i, 3);
            o[3] = 255;
        } else {
            std::memcpy(o, p.pixels.data() + 4 * i, 4);
        }
    }
    return out;
}

// Builds indices, a palette and either per-pixel opacities or one transparent colour, then writes
// them. Errors are returned before write_header, so no chunk has been written by then.
bool encode_indexed(const Picture& p, const EncodeOptions& options, ChunkWriter& w,
                    std::string& error) {
    const std::size_t n = std::size_t{p.width} * p.height;
    std::vector<std::uint8_t> indices(n);
    std::vector<std::uint8_t> alpha; // per pixel, only with a mask plane
    std::vector<Rgb> palette;
    int transparent = -1;
    if (p.format == PixelFormat::indexed) {
        palette = p.palette;
        // See-through entries all become the first of them (masking 2 has one colour).
        std::array<std::uint8_t, 256> remap{};
        for (std::size_t i = 0; i < remap.size(); ++i) {
            remap[i] = static_cast<std::uint8_t>(i);
            if (!options.mask && i < p.alpha.size() && p.alpha[i] < opaque_from) {
                if (transparent < 0) {
                    transparent = static_cast<int>(i);
                }
                // With entry opacities 255, 0, 255, 10 the transparent colour is 1, and pixels of
                // index 3 become 1 as well.
                remap[i] = static_cast<std::uint8_t>(transparent);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            indices[i] = remap[p.pixels[i]];
        }
        if (options.mask) {
            alpha.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                alpha[i] = p.pixels[i] < p.alpha.size() ? p.alpha[p.pixels[i]] : 255;
            }
        }
    } else {
        const unsigned channels = channels_of(p.format);
        // Maps a packed colour to its palette index, numbered in order of first appearance.
        std::unordered_map<std::uint32_t, std::uint8_t> seen;
        if (options.mask && channels == 4) {
            alpha.resize(n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* px = p.pixels.data() + channels * i;
            const std::uint8_t a = channels == 4 ? px[3] : 255;
            if (!alpha.empty()) {
                alpha[i] = a;
            }
            std::uint32_t key =
                std::uint32_t{px[0]} | std::uint32_t{px[1]} << 8 | std::uint32_t{px[2]} << 16;
            if (!options.mask && a < opaque_from) {
                // Colour keys use 24 bits, so this one cannot collide with a real colour.
                key = 1u << 24; // every see-through pixel shares one entry
            }
            // At 256 entries the cast wraps to 0, but a fresh key then ends in the error below
            // before the index is used.
            auto [it, fresh] = seen.try_emplace(key, static_cast<std::uint8_t>(palette.size()));
            if (fresh) {
                if (palette.size() == 256) {
                    error = "the picture has more than 256 colours; store it with --deep, "
                            "--ham6 or --ham8, or make an indexed PNG first, e.g. with "
                            "`pngquant 256 picture.png`";
                    return false;
                }
                if (key >> 24) {
                    transparent = static_cast<int>(palette.size());
                    // The colour under see-through pixels is dropped; the shared entry is black
                    // and counts towards the 256.
                    palette.push_back({});
                } else {
                    palette.push_back({px[0], px[1], px[2]});
                }
            }
            indices[i] = it->second;
        }
    }
    if (palette.empty() || palette.size() > 256) {
        error = "an indexed picture has 1 to 256 colours";
        return false;
    }
    // A pixel may hold an index past the palette, and the planes must cover it too: 3 colours and
    // a highest index of 9 ask planes_for for 10. The extra colours are black.
    std::uint8_t top = 0;
    for (std::uint8_t index : indices) {
        top = std::max(top, index);
    }
    Header h;
    h.planes = planes_for(std::max<std::size_t>(palette.size(), std::size_t{top} + 1));
    h.cmap.assign(std::size_t{1} << h.planes, Rgb{});
    std::copy_n(palette.begin(), std::min(palette.size(), h.cmap.size()), h.cmap.begin());
    // Both cases cannot occur together: alpha is filled only with options.mask, transparent set
    // only without it. n is at least 1 here, so an empty alpha means no mask plane.
    if (!alpha.empty()) {
        h.masking = 1;
    } else if (transparent >= 0) {
        h.masking = 2;
        h.transparent_colour = static_cast<std::uint16_t>(transparent);
    }
    const std::size_t body = write_header(w, p, h);
    PlaneSplitter split(p.width, h.planes);
    BodyWriter out(w, split.row_bytes());
    std::vector<std::uint8_t> mask(split.row_bytes());
    for (std::uint32_t y = 0; y < p.height; ++y) {
        const std::size_t row = std::size_t{y} * p.width;
        std::memcpy(split.values(), indices.data() + row, p.width);
        split.split();
        for (unsigned plane = 0; plane < h.planes; ++plane) {
            out.plane_row(split.plane(plane));
        }
        if (!alpha.empty()) {
            mask_row(alpha.data() + row, 1, p.width, mask.data(), split.row_bytes());
            out.plane_row(mask.data());
        }
    }
    w.end(body);
    return true;
}

// Stores 8 planes each for red, green and blue, with no colour map or CAMG. Alpha becomes 8 more
// planes, or one mask plane if options.mask is set.
void encode_deep(const Picture& p, const EncodeOptions& options, ChunkWriter& w) {
    const std::vector<std::uint8_t> rgba = to_rgba(p);
    bool see_through = false;
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        // A single pixel of opacity 254 is enough, so partial opacity survives in the 32-plane
        // form.
        see_through = see_through || rgba[i] != 255;
    }
    Header h;
    const unsigned components = see_through && !options.mask ? 4 : 3;
    h.planes = 8 * components;
    h.masking = options.mask ? 1 : 0;
    const std::size_t body = write_header(w, p, h);
    PlaneSplitter split(p.width, 8);
    BodyWriter out(w, split.row_bytes());
    std::vector<std::uint8_t> mask(split.row_bytes());
    for (std::uint32_t y = 0; y < p.height; ++y) {
        const std::uint8_t* row = rgba.data() + std::size_t{y} * p.width * 4;
        // Component k sits at byte k of each RGBA pixel, so one 8-plane splitter serves the
        // components in turn: planes 0-7 are red, 8-15 green, 16-23 blue.
        for (unsigned k = 0; k < components; ++k) {
            for (std::uint32_t x = 0; x < p.width; ++x) {
                split.values()[x] = row[4 * std::size_t{x} + k];
            }
            split.split();
            for (unsigned plane = 0; plane < 8; ++plane) {
                out.plane_row(split.plane(plane));
            }
        }
        if (options.mask) {
            mask_row(row + 3, 4, p.width, mask.data(), split.row_bytes());
            out.plane_row(mask.data());
        }
    }
    w.end(body);
}

// Without options.mask the file carries no opacity: masking is 0 and no mask row is written.
void encode_ham(const Picture& p, const EncodeOptions& options, ChunkWriter& w) {
    const std::vector<std::uint8_t> rgba = to_rgba(p);
    const HamMode mode = options.form == IlbmForm::ham8 ? HamMode::ham8 : HamMode::ham6;
    Header h;
    h.planes = mode == HamMode::ham8 ? 8 : 6;
    // Without this bit plan_picture would read the 6 or 8 planes as plain palette indices.
    h.camg = camg_ham;
    h.masking = options.mask ? 1 : 0;
    // Chosen once from the whole picture, because the rows must be coded against the same colours
    // the CMAP stores.
    h.cmap = choose_ham_palette(rgba.data(), std::size_t{p.width} * p.height, mode);
    const std::size_t body = write_header(w, p, h);
    PlaneSplitter split(p.width, h.planes);
    BodyWriter out(w, split.row_bytes());
    std::vector<std::uint8_t> mask(split.row_bytes());
    for (std::uint32_t y = 0; y < p.height; ++y) {
        const std::uint8_t* row = rgba.data() + std::size_t{y} * p.width * 4;
        encode_ham_row(row, p.width, h.cmap, mode, split.values());
        split.split();
        for (unsigned plane = 0; plane < h.planes; ++plane) {
            out.plane_row(split.plane(plane));
        }
        if (options.mask) {
            mask_row(row + 3, 4, p.width, mask.data(), split.row_bytes());
            out.plane_row(mask.data());
        }
    }
    w.end(body);
}

} // namespace

// The BMHD has 16 bits for each side, hence the limit. A picture refused for its size leaves
// `file` untouched; one refused for its colours leaves just the 12-byte FORM start in it.
bool encode_ilbm(const Picture& picture, const EncodeOptions& options,
                 std::vector<std::uint8_t>& file, std::string& error) {
    if (picture.width == 0 || picture.height == 0 || picture.width > 0xFFFF ||
        picture.height > 0xFFFF) {
        error = "an ILBM picture is 1 to 65535 pixels each way, this one " +
                std::to_string(picture.width) + "x" + std::to_string(picture.height);
        return false;
    }
    ChunkWriter w(file, "ILBM");
    switch (options.form) {
    case IlbmForm::indexed:
        if (!encode_indexed(picture, options, w, error)) {
            return false;
        }
        break;
    case IlbmForm::deep: encode_deep(picture, options, w); break;
    case IlbmForm::ham6:
    case IlbmForm::ham8: encode_ham(picture, options, w); break;
    }
    w.finish();
    return true;
}

} // namespace tools::ilbm
