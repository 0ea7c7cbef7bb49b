#pragma once

#include <cstdint>
#include <deque>
#include <span>

namespace host {

// The speaker's sound as a square wave, laid out on the PC's clock: each tone lasts as
// long as the program left the speaker on, to the sample, however the audio device
// happens to ask for samples. A sounding tone may run up to `lead` ahead of the clock so
// the device never starves; when the program turns it off, what it may still play is cut
// back to the exact length. The gap between two tones keeps its length too.
// Not thread-safe: the caller holds the audio device's lock around each call.
class ToneTimeline {
public:
    ToneTimeline(int sample_rate_hz, uint32_t lead_us, int16_t amplitude);

    // From `now_us` on the speaker sounds `hz`, or is silent for 0.
    void set_tone(uint32_t hz, uint64_t now_us);
    // The clock has reached `now_us`: a sounding tone may play up to `lead` beyond it.
    void advance(uint64_t now_us);
    // The audio device wants the next samples.
    void fill(std::span<int16_t> out);
    // Only silence is left to play.
    bool drained() const;
    // A tone is sounding now (the caller must keep advancing the clock).
    bool sounding() const;

    int sample_rate_hz() const { return rate_; }

private:
    struct Segment {
        uint32_t hz = 0;       // 0: a gap between tones
        uint64_t start_us = 0; // when it began on the PC's clock
        uint64_t granted = 0;  // samples it may play so far (its length once closed)
        uint64_t played = 0;   // samples already handed to the device
        uint32_t phase = 0;    // square-wave phase, in units of 1 / rate of a cycle
        bool open = true;      // still sounding on the PC
    };

    uint64_t samples_between(uint64_t from_us, uint64_t to_us) const;
    void close_last(uint64_t now_us);

    int rate_;
    uint64_t lead_samples_;
    int16_t amplitude_;
    std::deque<Segment> segments_;
};

} // namespace host
