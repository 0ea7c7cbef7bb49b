#pragma once

#include "host/terminal/cell_grid.h"
#include "pc/display.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace host::terminal {

// Coarser pictures for a terminal too slow for every pixel, at detail d (1: every pixel).
// A picture for the terminal to scale: every d-th pixel across and down.
void shrink(const pc::PixelFrame& frame, int detail, pc::PixelFrame& out);
// Blocks: runs of d cells across in the colours of the first (the renderer sends a run of
// one colour cheaply).
void coarsen(CellGrid& grid, int detail);

// How coarsely a moving picture is drawn so that each frame takes the terminal no more
// than a budget's time, learnt from how soon the terminal answers after each frame.
class DetailControl {
public:
    // Sending one frame should take no longer than this, so that a key's frame follows
    // the one on its way within a tick of the program's.
    static constexpr uint64_t kBudgetUs = 80'000;
    static constexpr int kCoarsest = 16;
    // Frames this small measure the terminal's round trip rather than its speed, and
    // frames of this size or more its speed.
    static constexpr uint64_t kRoundTripBytes = 512;
    static constexpr uint64_t kSmallFrameBytes = 2048;
    // The shortest time a frame's answer is taken to have needed (clocks and scheduling
    // say no more).
    static constexpr uint64_t kMeasurableUs = 2000;

    // 1: every pixel.
    int detail() const { return detail_; }
    // A frame of `bytes` (a picture, not text, when `picture`) drawn at `detail` was
    // answered `us` after it was handed to the terminal.
    void answered(uint64_t bytes, bool picture, int detail, uint64_t us);
    // How many bytes the terminal takes in `us`, once it has been seen working on a frame:
    // all the bytes of the last frames over all their time, so no one frame sways it.
    std::optional<uint64_t> bytes_within(uint64_t us) const;

private:
    int detail_ = 1;
    struct Sample {
        uint64_t bytes = 0;
        uint64_t us = 0;
    };
    static constexpr size_t kSamples = 8;
    std::array<Sample, kSamples> samples_{}; // the frames answered lately, a ring
    size_t next_sample_ = 0;
    uint64_t round_trip_us_ = UINT64_MAX; // the quickest answer to a small frame
};

} // namespace host::terminal
