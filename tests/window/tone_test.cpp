#include "host/window/tone.h"
#include "pc/speaker.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

constexpr int kRate = 44100;
constexpr uint32_t kLeadUs = 100000;

// Runs of equal sign in a sample stream: what a listener would hear, tone by tone.
struct SoundRun {
    bool tone;           // a square wave (else silence)
    size_t first, count; // samples
    int rising_edges;
};

std::vector<SoundRun> runs_of(const std::vector<int16_t>& s) {
    std::vector<SoundRun> runs;
    size_t i = 0;
    while (i < s.size()) {
        bool tone = s[i] != 0;
        size_t j = i;
        int edges = 0;
        while (j < s.size() && (s[j] != 0) == tone) {
            if (j > i && s[j - 1] < 0 && s[j] > 0)
                ++edges;
            ++j;
        }
        runs.push_back({tone, i, j - i, edges});
        i = j;
    }
    return runs;
}

std::vector<int16_t> play(ToneTimeline& t, size_t samples, size_t chunk) {
    std::vector<int16_t> out(samples);
    for (size_t at = 0; at < samples; at += chunk)
        t.fill(std::span<int16_t>(out).subspan(at, std::min(chunk, samples - at)));
    return out;
}

struct ToneCase {
    uint32_t hz;
    uint32_t length_us;
};

TEST(Tone, ToneLastsExactlyAsLongAsTheSpeakerWasOn) {
    const ToneCase cases[] = {{880, 200000}, {440, 20000}, {1000, 1000000}, {131, 55000}};
    for (const ToneCase& c : cases) {
        ToneTimeline t(kRate, kLeadUs, 1000);
        t.set_tone(c.hz, 5000);
        t.advance(5000 + c.length_us / 2);
        t.set_tone(0, 5000 + c.length_us);
        std::vector<SoundRun> runs = runs_of(play(t, size_t(kRate) * 2, 512));
        ASSERT_GE(runs.size(), 2u) << c.hz << " Hz";
        size_t samples = size_t(uint64_t(c.length_us) * kRate / 1000000);
        EXPECT_TRUE(runs[0].tone) << c.hz << " Hz";
        EXPECT_EQ(runs[0].count, samples) << c.hz << " Hz for " << c.length_us << " us";
        double cycles = double(c.hz) * c.length_us / 1e6;
        EXPECT_NEAR(runs[0].rising_edges, cycles, 1.0) << c.hz << " Hz";
        EXPECT_FALSE(runs[1].tone);
        EXPECT_EQ(runs.size(), 2u) << "nothing sounds after the tone";
        EXPECT_TRUE(t.drained());
    }
}

// The device asks for samples while the tone sounds; the program turns it off later than
// the tone could have run ahead, and the cut still lands on the exact length.
TEST(Tone, ToneRunningAheadIsCutBackWhenTheSpeakerStops) {
    ToneTimeline t(kRate, kLeadUs, 1000);
    std::vector<int16_t> out;
    t.set_tone(880, 0);
    for (uint64_t now = 0; now <= 300000; now += 10000) {
        t.advance(now);
        std::vector<int16_t> part(441); // 10 ms
        t.fill(part);
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(t.sounding());
    t.set_tone(0, 312345);
    std::vector<int16_t> rest = play(t, kRate, 512);
    out.insert(out.end(), rest.begin(), rest.end());
    std::vector<SoundRun> runs = runs_of(out);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].count, size_t(uint64_t(312345) * kRate / 1000000));
}

TEST(Tone, GapBetweenTonesKeepsItsLengthAndAToneChangeIsSeamless) {
    ToneTimeline t(kRate, kLeadUs, 1000);
    t.set_tone(1000, 0);
    t.set_tone(0, 50000);
    t.set_tone(500, 80000);
    t.set_tone(2000, 100000);
    t.set_tone(0, 140000);
    std::vector<SoundRun> runs = runs_of(play(t, kRate, 256));
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].count, 2205u); // 50 ms
    EXPECT_FALSE(runs[1].tone);
    EXPECT_EQ(runs[1].count, 1323u); // 30 ms
    // 500 Hz for 20 ms then 2000 Hz for 40 ms, one run of sound.
    EXPECT_EQ(runs[2].count, 882u + 1764u);
    EXPECT_NEAR(runs[2].rising_edges, 10 + 80, 2);
}

TEST(Tone, StarvedToneWaitsInSilenceAndLosesNoLength) {
    ToneTimeline t(kRate, kLeadUs, 1000);
    t.set_tone(440, 0);
    // The device wants far more than the lead before the clock moves on.
    std::vector<int16_t> first = play(t, kRate / 2, 512);
    EXPECT_EQ(runs_of(first)[0].count, size_t(kRate / 10));
    t.set_tone(0, 250000);
    std::vector<int16_t> second = play(t, kRate, 512);
    size_t total = 0;
    for (const SoundRun& r : runs_of(first))
        total += r.tone ? r.count : 0;
    for (const SoundRun& r : runs_of(second))
        total += r.tone ? r.count : 0;
    EXPECT_EQ(total, size_t(kRate / 4));
}

TEST(Tone, SilenceAloneQueuesNothingAndInaudibleTonesStaySilent) {
    ToneTimeline t(kRate, kLeadUs, 1000);
    t.set_tone(0, 1000);
    EXPECT_TRUE(t.drained());
    EXPECT_FALSE(t.sounding());
    t.set_tone(pc::kTimerHz, 2000); // timer divisor 1
    t.set_tone(0, 50000);
    for (int16_t v : play(t, 4096, 512))
        ASSERT_EQ(v, 0);
}

} // namespace
} // namespace host
