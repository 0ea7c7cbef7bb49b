/*
 * Turns the BODY of an ILBM or PBM picture into rows of indices, RGB or RGBA in two steps:
 * unpack() expands the plane rows of one picture row into a RowScratch, and convert() merges them
 * into pixels. start() has to succeed first, since it sets the plan, the colour tables and the
 * scratch that the rest reads. After it, next_row() walks the picture with the decoder's own
 * position, while decode_row_at() is const and changes only the caller's scratch.
 * decode_rgb_rows() builds on the latter: RowLocator finds the row offsets in order, and threads
 * sharing the decoder decode them band by band.
 */
#include "tools/ilbm/ilbm_decode.h"

#include "tools/ilbm/ham.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace tools::ilbm {

// Each control byte n is read as signed: 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats
// the next byte 1 - n times, and -128 does nothing. So 2, A, B, C gives three literal bytes and
// -3, A gives A four times.
bool unpack_byterun1(const std::uint8_t*& at, const std::uint8_t* end, std::uint8_t* out,
                     std::size_t length) {
    std::size_t filled = 0;
    while (filled < length) {
        if (at == end) {
            return false;
        }
        const auto control = static_cast<std::int8_t>(*at++);
        if (control >= 0) {
            const std::size_t count = static_cast<std::size_t>(control) + 1;
            if (static_cast<std::size_t>(end - at) < count) {
                at = end;
                return false;
            }
            // Only the part that fits is stored, but `at` moves past the whole run. With 2 bytes
            // of room and a run of 5, two are kept and five consumed, so the next row starts at a
            // control byte.
            const std::size_t take = std::min(count, length - filled);
            if (out != nullptr) {
                std::memcpy(out + filled, at, take);
            }
            at += count;
            filled += take;
        } else if (control != -128) {
            if (at == end) {
                return false;
            }
            const std::size_t count = std::min<std::size_t>(1 - control, length - filled);
            if (out != nullptr) {
                std::memset(out + filled, *at, count);
            }
            ++at;
            filled += count;
        }
    }
    return true;
}

namespace {

// Room a plane row needs behind it for unpack_fast's whole-block copies.
constexpr std::size_t copy_slack = 16;

// unpack_byterun1 for rows with copy_slack bytes of room behind them: short runs are moved as
// one 16-byte block, which the compiler does in a single instruction. What lands behind the
// row is overwritten by the next row or never read.
bool unpack_fast(const std::uint8_t*& at, const std::uint8_t* end, std::uint8_t* out,
                 std::size_t length) {
    std::size_t filled = 0;
    while (filled < length) {
        // Two bytes for the control and a repeated value plus a 16-byte block: with 18 bytes left,
        // the block copies below cannot read past `end`. The test is made for every run, since
        // each one moves `at`.
        if (end - at < 2 + static_cast<std::ptrdiff_t>(copy_slack)) {
            // Near the end of the data: the careful way.
            return unpack_byterun1(at, end, out + filled, length - filled);
        }
        const auto control = static_cast<std::int8_t>(*at++);
        if (control >= 0) {
            const std::size_t count = static_cast<std::size_t>(control) + 1;
            const std::size_t take = std::min(count, length - filled);
            // Copies 16 bytes even for a run of 3, but advances by the run's true length, so the
            // next run overwrites the surplus. At the end of the row up to 15 bytes spill into the
            // slack, which is why `out` needs that room.
            if (count <= copy_slack && static_cast<std::size_t>(end - at) >= copy_slack) {
                std::memcpy(out + filled, at, copy_slack);
            } else if (static_cast<std::size_t>(end - at) < count) {
                at = end;
                return false;
            } else {
                std::memcpy(out + filled, at, take);
            }
            at += count;
            filled += take;
        } else if (control != -128) {
            const std::size_t count = std::min<std::size_t>(1 - control, length - filled);
            // `count` is already cut to the row, so the block write starts inside the row and
            // passes its end by less than copy_slack bytes.
            if (count <= copy_slack) {
                std::memset(out + filled, *at, copy_slack);
            } else {
                std::memset(out + filled, *at, count);
            }
            ++at;
            filled += count;
        }
    }
    return true;
}

// Widens or narrows a component of `bits` bits to 8 bits, rounded to the nearest.
std::uint8_t to8(unsigned value, unsigned bits) {
    if (bits == 8) {
        return static_cast<std::uint8_t>(value);
    }
    const unsigned top = (1u << bits) - 1;
    // Adding half the divisor rounds to the nearest. For 5 bits, 16 becomes (4080 + 15) / 31 =
    // 132, and the largest value, 31, becomes exactly 255.
    return static_cast<std::uint8_t>((value * 255u + top / 2) / top);
}

// Writes the low byte first, so red sits in the lowest byte of the packed colour. Exactly three
// bytes are touched, which makes it fit for the last pixel of an RGB row.
void store3(std::uint8_t* out, std::uint32_t rgb) {
    out[0] = static_cast<std::uint8_t>(rgb);
    out[1] = static_cast<std::uint8_t>(rgb >> 8);
    out[2] = static_cast<std::uint8_t>(rgb >> 16);
}

unsigned channels_of_kind(RowKind kind, PixelFormat natural) {
    switch (kind) {
    case RowKind::rgb: return 3;
    case RowKind::indices: return 1;
    case RowKind::natural: break;
    }
    return channels_of(natural);
}

} // namespace

std::size_t PictureDecoder::row_size(RowKind kind) const {
    return std::size_t{plan_.width} * channels_of_kind(kind, plan_.format);
}

std::string PictureDecoder::ends_at(std::uint32_t y) const {
    return "the file ends inside the picture data, at row " + std::to_string(y) + " of " +
           std::to_string(plan_.height);
}

bool PictureDecoder::start(std::span<const std::uint8_t> file, std::string& error) {
    // Resetting the position lets the same decoder be started again with another file.
    next_y_ = 0;
    at_ = 0;
    if (!parse_ilbm(file, file_, error) || !plan_picture(file_, plan_, error)) {
        return false;
    }
    // Both calls above must have succeeded before `body` is dereferenced. Offsets used by
    // next_row() and RowLocator count from the start of this span.
    body_ = *file_.body;
    tables_.set(plan_.palette);
    // convert() dereferences this table for exactly these two layouts, so the condition here and
    // the one there have to agree.
    if (plan_.layout == Layout::ham6 || plan_.layout == Layout::ham8) {
        ham_ = std::make_unique<HamTable>(
            plan_.palette, plan_.layout == Layout::ham8 ? HamMode::ham8 : HamMode::ham6);
    }
    prepare(scratch_);
    return true;
}

void PictureDecoder::prepare(RowScratch& s) const {
    // A mask plane counts as one more plane row behind the colour planes. A 5-plane picture with a
    // mask has 6 rows of row_bytes each, and a chunky one has a single row of pixels.
    const unsigned rows = plan_.layout == Layout::chunky ? 1 : plan_.planes + plan_.mask_plane;
    // The slack is added once, behind the last plane row; the spill of an earlier row lands in the
    // following one, which is unpacked afterwards.
    s.planes.assign(std::size_t{rows} * plan_.row_bytes + copy_slack, 0);
    for (auto& v : s.values) {
        // Eight values per byte, padding included, because whole plane rows are converted: a
        // 40-byte plane row needs 320 entries. Sizing this by the width alone would be too small
        // for padded rows.
        v.assign(std::size_t{plan_.row_bytes} * 8, 0);
    }
    s.rgba.assign(std::size_t{plan_.width} * 4, 0);
}

bool PictureDecoder::unpack(std::size_t& offset, RowScratch& s) const {
    const std::uint8_t* at = body_.data() + offset;
    const std::uint8_t* end = body_.data() + body_.size();
    // Recovers the number of plane rows from the size that prepare() gave the buffer, so the mask
    // plane is unpacked too. The slack must be taken off in the same way as it was added.
    const std::size_t rows = (s.planes.size() - copy_slack) / plan_.row_bytes;
    for (std::size_t r = 0; r < rows; ++r) {
        std::uint8_t* out = s.planes.data() + r * plan_.row_bytes;
        if (plan_.compressed) {
            // Rows are unpacked in rising order because unpack_fast() may write over the start of
            // the following plane row.
            if (!unpack_fast(at, end, out, plan_.row_bytes)) {
                return false;
            }
        } else {
            if (static_cast<std::size_t>(end - at) < plan_.row_bytes) {
                return false;
            }
            std::memcpy(out, at, plan_.row_bytes);
            at += plan_.row_bytes;
        }
    }
    // Reached only when each plane row was complete; on failure the caller's offset stays at the
    // start of the picture row.
    offset = static_cast<std::size_t>(at - body_.data());
    return true;
}

// Compressed rows have no fixed length, so their starts are found by walking the runs without
// storing anything. A band of n complete rows appends n + 1 offsets: uncompressed rows of 5 planes
// of 40 bytes give 0, 200, 400 and so on. The last band can return false and still have found
// rows, so callers must use `starts` before they stop.
bool RowLocator::band(std::uint32_t rows, std::vector<std::size_t>& starts) {
    const PicturePlan& plan = decoder_.plan();
    const std::span<const std::uint8_t> body = *decoder_.file().body;
    // Has to count plane rows as PictureDecoder::prepare() does, or the offsets would drift from
    // what unpack() reads.
    const unsigned planes = plan.layout == Layout::chunky ? 1 : plan.planes + plan.mask_plane;
    const std::uint8_t* at = body.data() + offset_;
    const std::uint8_t* end = body.data() + body.size();
    starts.push_back(offset_);
    for (std::uint32_t i = 0; i < rows && y_ < plan.height; ++i) {
        if (plan.compressed) {
            for (unsigned r = 0; r < planes; ++r) {
                if (!unpack_byterun1(at, end, nullptr, plan.row_bytes)) {
                    return false;
                }
            }
        } else {
            const std::size_t need = std::size_t{planes} * plan.row_bytes;
            if (static_cast<std::size_t>(end - at) < need) {
                return false;
            }
            at += need;
        }
        // Position and row number move only after a complete picture row. When the data ends
        // inside a row, both still describe its start, and another call finds nothing more.
        offset_ = static_cast<std::size_t>(at - body.data());
        starts.push_back(offset_);
        ++y_;
    }
    return y_ < plan.height;
}

void PictureDecoder::find_rows(std::vector<std::size_t>& starts) const {
    starts.clear();
    RowLocator locate(*this);
    // One band as tall as the picture covers it all. The result can be ignored, because the number
    // of entries tells how many rows are complete.
    locate.band(plan_.height, starts);
}

namespace {

// The value of plane rows [first, first + count) (count at most 8) of every pixel of a row.
void gather(const RowScratch& s, std::uint32_t row_bytes, unsigned first, unsigned count,
            std::uint8_t* values) {
    // Plane `first` supplies bit 0 of each value. Entries from `count` on stay null, so
    // planes_to_indices() must be given the same count.
    std::array<const std::uint8_t*, 8> rows{};
    for (unsigned p = 0; p < count; ++p) {
        rows[p] = s.planes.data() + std::size_t{first + p} * row_bytes;
    }
    planes_to_indices(rows.data(), count, row_bytes, values);
}

} // namespace

// Takes the plane rows left by unpack() and leaves through the shortest path that fits: straight
// to RGB, a plain copy of indices, or a pixel loop. Pictures that get an alpha channel go on to
// the end, where masks are applied.
void PictureDecoder::convert(RowScratch& s, std::uint8_t* out, RowKind kind) const {
    const std::uint32_t width = plan_.width;
    const std::uint32_t rb = plan_.row_bytes;
    const bool indexed =
        plan_.layout == Layout::chunky || (plan_.layout == Layout::indexed && plan_.planes <= 8);
    const std::uint8_t* indices = nullptr;
    // Plane rows of up to 8 planes go to RGB in one step, without an index row in between.
    if (indexed && kind == RowKind::rgb && plan_.layout == Layout::indexed) {
        std::array<const std::uint8_t*, 8> rows{};
        for (unsigned p = 0; p < plan_.planes; ++p) {
            rows[p] = s.planes.data() + std::size_t{p} * rb;
        }
        planes_to_rgb(rows.data(), plan_.planes, width, tables_, out);
        return;
    }
    if (indexed) {
        if (plan_.layout == Layout::chunky) {
            indices = s.planes.data();
        } else {
            gather(s, rb, 0, plan_.planes, s.values[0].data());
            indices = s.values[0].data();
        }
        if (kind == RowKind::indices ||
            (kind == RowKind::natural && plan_.format == PixelFormat::indexed)) {
            // Copies only `width` bytes; the index row may be longer because of the row padding.
            std::memcpy(out, indices, width);
            return;
        }
        // Only chunky rows get here, as indexed plane rows asked for as RGB have already returned.
        // The width must be at least 1, since the last pixel is stored outside the loop.
        if (kind == RowKind::rgb) {
            // Four bytes stored, three kept: the last pixel is written on its own.
            for (std::uint32_t x = 0; x + 1 < width; ++x) {
                std::memcpy(out + 3 * std::size_t{x}, &tables_.colours[indices[x]], 4);
            }
            store3(out + 3 * std::size_t{width - 1}, tables_.colours[indices[width - 1]]);
            return;
        }
    }
    // From here on: RGBA into `rgba`, then kept as asked.
    const bool direct_rgba = kind == RowKind::natural && plan_.format == PixelFormat::rgba;
    const bool direct_rgb = kind == RowKind::rgb || plan_.format == PixelFormat::rgb;
    // Asking for RGB gives three channels even for an RGBA picture, so alpha is then never
    // computed.
    const unsigned channels = direct_rgba ? 4 : direct_rgb ? 3 : 4;
    std::uint8_t* px = channels == 4 && !direct_rgba ? s.rgba.data() : out;
    if (indexed) {
        for (std::uint32_t x = 0; x < width; ++x) {
            store3(px + 4 * std::size_t{x}, tables_.colours[indices[x]]);
            // Every pixel starts opaque; the loop at the end clears the alpha where needed.
            px[4 * std::size_t{x} + 3] = 255;
        }
    } else if (plan_.layout == Layout::indexed) {
        gather(s, rb, 0, 8, s.values[0].data());
        gather(s, rb, 8, plan_.planes - 8, s.values[1].data());
        for (std::uint32_t x = 0; x < width; ++x) {
            // The second group of planes supplies the bits from 8 up: 34h from the low planes and
            // 1 from the others make index 134h, or 308. The palette needs an entry for every
            // value the planes can form, 4096 of them for 12 planes.
            const std::size_t index = s.values[0][x] | std::size_t{s.values[1][x]} << 8;
            const Rgb c = plan_.palette[index];
            std::uint8_t* p = px + std::size_t{x} * channels;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            if (channels == 4) {
                // A negative transparent_index becomes a huge number in the cast and matches no
                // index, so no separate test is needed. The check is made here because `indices`
                // stays null for more than 8 planes.
                p[3] = index == static_cast<std::size_t>(plan_.transparent_index) ? 0 : 255;
            }
        }
    } else if (plan_.layout == Layout::ham6 || plan_.layout == Layout::ham8) {
        gather(s, rb, 0, plan_.planes, s.values[0].data());
        ham_->decode_row(s.values[0].data(), width, px, channels);
    } else {
        // Components lie one after another in the planes, and `first` is the lowest plane of the
        // current one. With 8 bits each they start at planes 0, 8, 16 and 24.
        unsigned first = 0;
        const unsigned components = plan_.bits[3] > 0 && channels == 4 ? 4 : 3;
        for (unsigned k = 0; k < components; ++k) {
            const unsigned bits = plan_.bits[k];
            std::uint8_t* v = s.values[k].data();
            gather(s, rb, first, std::min(bits, 8u), v);
            std::uint8_t* dest = px + k;
            if (bits == 8) {
                for (std::uint32_t x = 0; x < width; ++x) {
                    dest[std::size_t{x} * channels] = v[x];
                }
            } else if (bits < 8) {
                // Rounding is done once per possible value instead of once per pixel: 5 bits need
                // 32 entries. Values made of `bits` planes stay below that count, so the rest of
                // the table is not read.
                std::array<std::uint8_t, 256> widened{};
                for (unsigned i = 0; i < (1u << bits); ++i) {
                    widened[i] = to8(i, bits);
                }
                for (std::uint32_t x = 0; x < width; ++x) {
                    dest[std::size_t{x} * channels] = widened[v[x]];
                }
            } else {
                // More than 8 bits: the high bits come from the next planes.
                std::uint8_t* high = s.values[3].data();
                // gather() takes at most 8 planes at a time. A 10-bit component has its low 8 bits
                // in `v` and two more in `high`; with 0 and 2 there the value is 512, which to8()
                // turns into 128.
                gather(s, rb, first + 8, bits - 8, high);
                for (std::uint32_t x = 0; x < width; ++x) {
                    dest[std::size_t{x} * channels] = to8(v[x] | unsigned{high[x]} << 8, bits);
                }
            }
            first += plan_.bits[k];
        }
        // Without alpha planes the pixels must be made opaque before the mask is applied, since
        // the mask only ever clears alpha.
        if (channels == 4 && components == 3) {
            for (std::uint32_t x = 0; x < width; ++x) {
                px[4 * std::size_t{x} + 3] = 255;
            }
        }
    }
    // Three-channel rows have no alpha to clear, so the mask plane and the transparent colour have
    // no effect on them.
    if (channels == 3) {
        return;
    }
    // The mask plane and the transparent colour clear the alpha.
    const std::uint8_t* mask =
        plan_.mask_plane ? s.planes.data() + std::size_t{plan_.planes} * rb : nullptr;
    for (std::uint32_t x = 0; x < width; ++x) {
        // The leftmost pixel is the top bit of a mask byte, and a 0 bit makes the pixel
        // transparent. Pixel 10 is read from byte 1, bit 5.
        const bool masked = mask != nullptr && ((mask[x >> 3] >> (7 - (x & 7))) & 1) == 0;
        const bool see_through = indices != nullptr && plan_.transparent_index >= 0 &&
                                 indices[x] == plan_.transparent_index;
        if (masked || see_through) {
            px[4 * std::size_t{x} + 3] = 0;
        }
    }
    if (px != out) {
        // RGB asked of an RGBA picture: drop the alpha.
        for (std::uint32_t x = 0; x < width; ++x) {
            std::memcpy(out + 3 * std::size_t{x}, px + 4 * std::size_t{x}, 3);
        }
    }
}

bool PictureDecoder::next_row(std::uint8_t* out, std::string& error, RowKind kind) {
    if (next_y_ >= plan_.height) {
        error = "no rows left";
        return false;
    }
    if (!unpack(at_, scratch_)) {
        error = ends_at(next_y_);
        // Sends each later call straight to the same failure. next_y_ is left alone, so the
        // message keeps naming the same row.
        at_ = body_.size();
        return false;
    }
    convert(scratch_, out, kind);
    ++next_y_;
    return true;
}

void PictureDecoder::decode_row_at(std::size_t offset, std::uint8_t* out, RowKind kind,
                                   RowScratch& scratch) const {
    // The first use sizes the scratch for this picture, and later calls reuse it as it is. A
    // scratch must therefore stay with one decoder and one picture.
    if (scratch.planes.empty()) {
        prepare(scratch);
    }
    // The offset has to come from find_rows() or RowLocator, which list complete rows only, so the
    // result is not needed. Just the local copy of the offset is advanced.
    unpack(offset, scratch);
    convert(scratch, out, kind);
}

namespace {

// decode_rgb_rows on the calling thread alone: no hand-over at all.
std::uint32_t decode_rgb_rows_here(const PictureDecoder& decoder, std::uint32_t band,
                                   const RowsSink& sink) {
    const std::size_t row_size = decoder.row_size(RowKind::rgb);
    RowLocator locate(decoder);
    std::vector<std::size_t> at;
    std::vector<std::uint8_t> slot;
    RowScratch scratch;
    std::uint32_t done = 0;
    bool more = true;
    while (more) {
        at.clear();
        more = locate.band(band, at);
        // There is one offset more than there are rows. A last band without a complete row gives
        // 0, and the sink is then not called.
        const std::size_t count = at.size() - 1;
        slot.resize(count * row_size);
        for (std::size_t i = 0; i < count; ++i) {
            decoder.decode_row_at(at[i], slot.data() + i * row_size, RowKind::rgb, scratch);
        }
        // A refused block is not added to `done`, as in the threaded version.
        if (count > 0 && !sink(slot.data(), static_cast<std::uint32_t>(count))) {
            break;
        }
        done += static_cast<std::uint32_t>(count);
    }
    return done;
}

} // namespace

std::uint32_t decode_rgb_rows(const PictureDecoder& decoder, unsigned threads,
                              const RowsSink& sink) {
    const std::size_t row_size = decoder.row_size(RowKind::rgb);
    const std::uint32_t height = decoder.height();
    // Bands of rows go to whichever worker is free and are decoded into the slots of a small
    // ring; the calling thread finds where each band's data starts (which only it can do, in
    // order) and hands the finished bands on in order. Memory stays a few bands whatever the
    // picture's size.
    const auto band = static_cast<std::uint32_t>(
        std::clamp<std::size_t>((std::size_t{1} << 18) / row_size, 1, 256));
    // No more threads than there are full bands: 200 rows in bands of 256 give 0, raised to 1, and
    // are decoded without any threads.
    threads = std::clamp<unsigned>(threads, 1, std::max<std::uint32_t>(1, height / band));
    if (threads == 1) {
        return decode_rgb_rows_here(decoder, band, sink);
    }
    // Two slots per thread let further bands wait while each worker is busy. Band k uses slot k %
    // slots, and at most `slots` bands are located but not yet handed on, so two live bands never
    // share one.
    const std::uint32_t slots = 2 * threads;
    std::vector<std::vector<std::uint8_t>> ring(slots);
    std::vector<char> ready(slots, 0);
    // One entry per band: the data offset of each of its rows, then the end.
    std::vector<std::vector<std::size_t>> starts(slots);

    std::mutex lock;
    std::condition_variable work_waiting; // a band located, or the end
    std::condition_variable band_ready;   // a band decoded
    std::uint32_t located = 0;            // bands whose row offsets are known
    bool all_located = false;
    std::uint32_t next_band = 0; // the next band a worker takes
    std::uint32_t handed = 0;    // bands handed to the sink
    bool stop = false;

    auto work = [&] {
        RowScratch scratch;
        for (;;) {
            std::uint32_t k;
            {
                std::unique_lock<std::mutex> hold(lock);
                work_waiting.wait(hold, [&] { return stop || next_band < located || all_located; });
                // Being told that all bands are located is no reason to leave while some are still
                // untaken; a worker goes only when none is left or on `stop`.
                if (stop || next_band >= located) {
                    return;
                }
                k = next_band++;
            }
            // Read without the lock: the band belongs to this worker alone, and the calling thread
            // leaves the slot untouched until `ready` is set.
            const std::vector<std::size_t>& at = starts[k % slots];
            std::vector<std::uint8_t>& slot = ring[k % slots];
            const std::size_t count = at.size() - 1;
            slot.resize(count * row_size);
            for (std::size_t i = 0; i < count; ++i) {
                decoder.decode_row_at(at[i], slot.data() + i * row_size, RowKind::rgb, scratch);
            }
            {
                std::lock_guard<std::mutex> hold(lock);
                // Set under the lock after the last write to the slot, so the calling thread sees
                // finished rows once it sees the flag.
                ready[k % slots] = 1;
            }
            band_ready.notify_one();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned id = 0; id < threads; ++id) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the threads there are will do (the system has no more to give)
        }
    }
    if (pool.empty()) {
        return decode_rgb_rows_here(decoder, band, sink);
    }

    std::uint32_t done = 0;
    RowLocator locate(decoder);
    bool ended = false;
    for (;;) {
        // Locate the next band when its slot is free, else hand on the oldest finished band.
        std::unique_lock<std::mutex> hold(lock);
        // With 8 slots and 3 bands handed on, bands up to number 10 may be located; band 11 needs
        // slot 3, which is free once band 3 has been handed on.
        if (!ended && located < handed + slots) {
            hold.unlock();
            // Filled without the lock, since `located` is changed only by this thread and no
            // worker looks at the slot before the count includes it.
            std::vector<std::size_t>& at = starts[located % slots];
            at.clear();
            ended = !locate.band(band, at);
            hold.lock();
            // A final call that finds no complete row must not be counted, or a worker would
            // decode an empty band.
            if (at.size() > 1) {
                ++located;
            }
            all_located = ended;
            hold.unlock();
            if (ended) {
                // At the end all waiting workers must wake to notice it; otherwise one new band
                // needs just one worker.
                work_waiting.notify_all();
            } else {
                work_waiting.notify_one();
            }
            continue;
        }
        if (handed == located && ended) {
            break;
        }
        // Waits for the oldest band even if later ones are ready, which keeps the rows in order.
        // There is always one outstanding here: with none, the loop would have located another or
        // ended.
        band_ready.wait(hold, [&] { return ready[handed % slots] != 0; });
        hold.unlock();
        const std::vector<std::uint8_t>& slot = ring[handed % slots];
        const auto count = static_cast<std::uint32_t>(slot.size() / row_size);
        const bool ok = sink(slot.data(), count);
        hold.lock();
        ready[handed % slots] = 0;
        // Counting the band as handed on frees its slot, so this must come after the sink has
        // finished with the rows.
        ++handed;
        stop = !ok;
        hold.unlock();
        if (!ok) {
            break;
        }
        done += count;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        all_located = true;
        // Needed on both ways out of the loop: after a refusal, workers may still be waiting or
        // have bands left to take.
        stop = true;
    }
    work_waiting.notify_all();
    for (std::thread& t : pool) {
        // The workers use the locals of this function by reference, so all of them must have ended
        // before it returns.
        t.join();
    }
    return done;
}

} // namespace tools::ilbm
