#include "host/window/tone.h"

#include <algorithm>

namespace host {

namespace {

// A program beeping in a tight loop under machine time must not grow the queue for ever.
constexpr size_t kMaxSegments = 1024;

} // namespace

ToneTimeline::ToneTimeline(int sample_rate_hz, uint32_t lead_us, int16_t amplitude)
    : rate_(sample_rate_hz), lead_samples_(uint64_t(lead_us) * uint64_t(sample_rate_hz) / 1000000),
      amplitude_(amplitude) {}

uint64_t ToneTimeline::samples_between(uint64_t from_us, uint64_t to_us) const {
    if (to_us <= from_us)
        return 0;
    return (to_us - from_us) * uint64_t(rate_) / 1000000;
}

void ToneTimeline::close_last(uint64_t now_us) {
    if (segments_.empty() || !segments_.back().open)
        return;
    Segment& s = segments_.back();
    s.open = false;
    uint64_t exact = samples_between(s.start_us, now_us);
    // A gap the device is already far behind on (machine time ran ahead) is shortened,
    // so the next tone is not held back by silence.
    if (s.hz == 0)
        exact = std::min(exact, s.played + lead_samples_);
    s.granted = std::max(exact, s.played);
}

void ToneTimeline::set_tone(uint32_t hz, uint64_t now_us) {
    if (!segments_.empty() && segments_.back().open && segments_.back().hz == hz)
        return;
    close_last(now_us);
    // Silence with nothing before it needs no place in the queue.
    if (hz == 0 && drained()) {
        segments_.clear();
        return;
    }
    if (segments_.size() >= kMaxSegments)
        return;
    Segment s;
    s.hz = hz;
    s.start_us = now_us;
    s.granted = hz ? lead_samples_ : 0;
    segments_.push_back(s);
}

void ToneTimeline::advance(uint64_t now_us) {
    if (segments_.empty() || !segments_.back().open || segments_.back().hz == 0)
        return;
    Segment& s = segments_.back();
    s.granted = std::max(s.granted, samples_between(s.start_us, now_us) + lead_samples_);
}

void ToneTimeline::fill(std::span<int16_t> out) {
    size_t at = 0;
    while (at < out.size() && !segments_.empty()) {
        Segment& s = segments_.front();
        if (s.hz == 0 && s.open) {
            // A gap that is still going on: silence, counted so its length is known.
            s.played += out.size() - at;
            break;
        }
        uint64_t left = s.granted > s.played ? s.granted - s.played : 0;
        size_t n = size_t(std::min<uint64_t>(left, out.size() - at));
        // Tones above half the sample rate cannot be played; they stay silent.
        bool audible = s.hz > 0 && s.hz < uint32_t(rate_ / 2);
        for (size_t i = 0; i < n; ++i) {
            int16_t v = 0;
            if (audible) {
                v = s.phase < uint32_t(rate_ / 2) ? amplitude_ : int16_t(-amplitude_);
                s.phase += s.hz;
                if (s.phase >= uint32_t(rate_))
                    s.phase -= uint32_t(rate_);
            }
            out[at + i] = v;
        }
        at += n;
        s.played += n;
        if (s.played < s.granted)
            continue;
        if (s.open)
            break; // the program has not let time pass yet: wait in silence
        segments_.pop_front();
    }
    std::fill(out.begin() + long(at), out.end(), int16_t(0));
}

bool ToneTimeline::drained() const {
    for (const Segment& s : segments_) {
        if (s.hz != 0 && (s.open || s.played < s.granted))
            return false;
    }
    return true;
}

bool ToneTimeline::sounding() const {
    return !segments_.empty() && segments_.back().open && segments_.back().hz != 0;
}

} // namespace host
