#include "host/terminal/detail.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::terminal {

void shrink(const pc::PixelFrame& frame, int detail, pc::PixelFrame& out) {
    detail = std::max(detail, 1);
    out.width = (frame.width + detail - 1) / detail;
    out.height = (frame.height + detail - 1) / detail;
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    if (frame.rgba.size() < size_t(frame.width) * size_t(frame.height) * 4) {
        std::fill(out.rgba.begin(), out.rgba.end(), uint8_t(0));
        return;
    }
    uint8_t* to = out.rgba.data();
    for (int y = 0; y < frame.height; y += detail) {
        const uint8_t* row = frame.rgba.data() + size_t(y) * size_t(frame.width) * 4;
        for (int x = 0; x < frame.width; x += detail, to += 4)
            std::memcpy(to, row + size_t(x) * 4, 4);
    }
}

void coarsen(CellGrid& grid, int detail) {
    if (detail <= 1)
        return;
    for (int row = 0; row < grid.rows; ++row)
        for (int column = 0; column < grid.columns; ++column)
            if (column % detail != 0)
                grid.at(row, column) = grid.at(row, column - column % detail);
}

std::optional<uint64_t> DetailControl::bytes_within(uint64_t us) const {
    uint64_t bytes = 0, time = 0;
    for (const Sample& s : samples_) {
        bytes += s.bytes;
        time += s.us;
    }
    if (time == 0)
        return std::nullopt;
    return uint64_t(double(bytes) / double(time) * double(us));
}

void DetailControl::answered(uint64_t bytes, bool picture, int detail, uint64_t us) {
    if (bytes <= kRoundTripBytes)
        round_trip_us_ = std::min(round_trip_us_, us);
    uint64_t round_trip = round_trip_us_ == UINT64_MAX ? 0 : round_trip_us_;
    uint64_t sending = us > round_trip ? us - round_trip : 0;
    if (bytes > kSmallFrameBytes) {
        // The round trip counted in, and a quick answer taken as kMeasurableUs: the
        // estimate errs on the small side.
        samples_[next_sample_] = {bytes, std::max(us, kMeasurableUs)};
        next_sample_ = (next_sample_ + 1) % kSamples;
    }
    // Only a moving picture drawn at the detail now chosen says whether it suits.
    if (!picture || detail != detail_)
        return;
    if (sending > kBudgetUs) {
        if (detail_ < kCoarsest) {
            // The bytes of a frame fall about as detail^1.5: aim at the budget at once.
            double want = detail_ * std::pow(double(sending) / double(kBudgetUs), 1 / 1.5);
            detail_ = std::clamp(int(std::ceil(want)), detail_ + 1, kCoarsest);
        }
    } else if (detail_ > 1 && sending < kBudgetUs / 3) {
        // One step finer costs up to (d / (d - 1))^2 the bytes: only if the terminal's
        // speed lately takes that within the budget.
        double finer = double(bytes) * std::pow(double(detail_) / double(detail_ - 1), 2);
        auto room = bytes_within(kBudgetUs);
        if (!room || finer <= double(*room))
            --detail_;
    }
}

} // namespace host::terminal
