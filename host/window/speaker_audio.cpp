#include "host/window/speaker_audio.h"

#include <SDL.h>

#include <fcntl.h>
#include <span>
#include <unistd.h>

namespace host {

namespace {

constexpr int kRateHz = 44100;
// About 12 ms a buffer: short, so a tone starts soon after the program sounds it.
constexpr int kBufferSamples = 512;
// A quarter of full scale: the speaker is a loud square wave.
constexpr int16_t kAmplitude = 8192;
constexpr uint32_t kDrainLimitMs = 500;

// Holds the device's lock, which SDL also holds while it runs the callback.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
        SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

// Sends standard error to /dev/null while it lives: the sound libraries SDL loads (ALSA,
// PulseAudio) print their own complaints when there is no card or session.
class QuietStderr {
public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

} // namespace

SpeakerAudio::SpeakerAudio(int rate_hz) : timeline_(rate_hz, kLeadUs, kAmplitude) {}

std::unique_ptr<SpeakerAudio> SpeakerAudio::open(std::string& error) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SpeakerAudio> audio(new SpeakerAudio(kRateHz));
    SDL_AudioSpec want{};
    want.freq = kRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &SpeakerAudio::callback;
    want.userdata = audio.get();
    // No changes allowed: SDL converts to what the device takes, and the timeline keeps
    // counting in our own rate.
    audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio->device_ == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(audio->device_, 0);
    return audio;
}

SpeakerAudio::~SpeakerAudio() {
    // A tone the program left sounding would never end; one it ended may still be due.
    uint64_t deadline = SDL_GetTicks64() + kDrainLimitMs;
    while (!sounding() && !drained() && SDL_GetTicks64() < deadline)
        SDL_Delay(5);
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SpeakerAudio::callback(void* self, Uint8* stream, int bytes) {
    auto* audio = static_cast<SpeakerAudio*>(self);
    audio->timeline_.fill(
        std::span<int16_t>(reinterpret_cast<int16_t*>(stream), size_t(bytes) / sizeof(int16_t)));
}

void SpeakerAudio::set_tone(uint32_t hz, uint64_t now_us) {
    DeviceLock lock(device_);
    timeline_.set_tone(hz, now_us);
}

void SpeakerAudio::advance(uint64_t now_us) {
    DeviceLock lock(device_);
    timeline_.advance(now_us);
}

bool SpeakerAudio::sounding() {
    DeviceLock lock(device_);
    return timeline_.sounding();
}

bool SpeakerAudio::drained() {
    DeviceLock lock(device_);
    return timeline_.drained();
}

} // namespace host
