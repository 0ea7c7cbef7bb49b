#include "host/window/window_console.h"
#include "pc/pc.h"
#include "pc/speaker.h"
#include "sdl_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

using testing::ScopedEnv;

// Runs of sound and of silence in the samples the audio device received.
struct SoundRun {
    bool tone;
    size_t count;
    int rising_edges;
};

std::vector<SoundRun> runs_of(const std::vector<int16_t>& s) {
    std::vector<SoundRun> runs;
    for (size_t i = 0; i < s.size();) {
        bool tone = s[i] != 0;
        size_t j = i;
        int edges = 0;
        for (; j < s.size() && (s[j] != 0) == tone; ++j) {
            if (j > i && s[j - 1] < 0 && s[j] > 0)
                ++edges;
        }
        runs.push_back({tone, j - i, edges});
        i = j;
    }
    return runs;
}

// Sounds the speaker as a program does, through timer channel 2 and port 61h.
void sound(pc::Pc& pc, uint16_t divisor) {
    pc::start_tone(pc, divisor);
}
void silence(pc::Pc& pc) {
    pc::stop_tone(pc);
}

// SDL's disk audio driver writes what the device plays to a file: the tones must be in
// it with the length the program gave them (machine time, so exactly) and their pitch.
TEST(WindowAudio, SpeakerTonesReachTheAudioDeviceWithTheirLengthAndPitch) {
    char path[] = "/tmp/window_audio_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", path);
    int rate = 0;
    {
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        pc::Pc pc(config);
        WindowOptions options;
        options.width = 320;
        options.height = 240;
        std::string error;
        auto console = open_window_console(options, error);
        ASSERT_TRUE(console) << error;
        rate = console->audio_sample_rate_hz();
        ASSERT_GT(rate, 0) << "no audio device";
        pc.attach_console(console.get());

        sound(pc, 1356); // 879 Hz
        pc.delay_ms(200);
        silence(pc);
        pc.delay_ms(80);
        sound(pc, 2712); // 439 Hz
        pc.delay_ms(50);
        sound(pc, 1193); // 1000 Hz, straight after
        pc.delay_ms(30);
        silence(pc);
        pc.attach_console(nullptr);
    } // closing the console lets the tones play out

    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::remove(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);

    std::vector<SoundRun> runs = runs_of(samples);
    // Silence while the device started, the tones, then silence again.
    if (!runs.empty() && !runs.front().tone)
        runs.erase(runs.begin());
    ASSERT_GE(runs.size(), 3u) << samples.size() << " samples, no tones in them";
    auto at_rate = [rate](int ms) { return size_t(rate) * size_t(ms) / 1000; };
    EXPECT_TRUE(runs[0].tone);
    EXPECT_EQ(runs[0].count, at_rate(200));
    EXPECT_NEAR(runs[0].rising_edges, 879 * 0.2, 1.0);
    EXPECT_FALSE(runs[1].tone);
    EXPECT_EQ(runs[1].count, at_rate(80));
    EXPECT_TRUE(runs[2].tone);
    EXPECT_EQ(runs[2].count, at_rate(50) + at_rate(30));
    EXPECT_NEAR(runs[2].rising_edges, 439 * 0.05 + 1000 * 0.03, 2.0);
    for (size_t i = 3; i < runs.size(); ++i)
        EXPECT_FALSE(runs[i].tone) << "a sound after the last tone, run " << i;
}

// Everything written to standard error (the descriptor itself, as C libraries write).
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    std::string take() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::rewind(file_);
        std::string out;
        char buf[512];
        while (size_t n = std::fread(buf, 1, sizeof buf, file_))
            out.append(buf, n);
        std::fclose(file_);
        return out;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

TEST(WindowAudio, NoSoundDeviceMeansOnePlainWarningAndNoLibraryNoise) {
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    ScopedEnv card("ALSA_CARD", "vorlinde_no_such_card");
    WindowOptions options;
    options.width = 320;
    options.height = 240;
    std::string error;
    StderrCapture capture;
    auto console = open_window_console(options, error);
    std::string noise = capture.take();
    ASSERT_TRUE(console) << error;
    if (console->audio_sample_rate_hz() != 0)
        GTEST_SKIP() << "this host has a sound card named vorlinde_no_such_card";
    EXPECT_EQ(noise, "");
    ASSERT_EQ(console->warnings().size(), 1u);
    EXPECT_EQ(console->warnings()[0].rfind("sound is off: ", 0), 0u) << console->warnings()[0];
}

} // namespace
} // namespace host
