#pragma once

#include "host/window/tone.h"

#include <SDL_audio.h>

#include <cstdint>
#include <memory>
#include <string>

namespace host {

// The PC speaker through SDL audio: a square wave generated in the device's callback
// from a ToneTimeline on the PC's clock.
class SpeakerAudio {
public:
    // None (with the reason in `error`) when there is no audio device.
    static std::unique_ptr<SpeakerAudio> open(std::string& error);
    // Lets a finished tone play out (up to half a second) before closing the device.
    ~SpeakerAudio();
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    void set_tone(uint32_t hz, uint64_t now_us);
    void advance(uint64_t now_us);
    bool sounding();
    bool drained();
    int sample_rate_hz() const { return timeline_.sample_rate_hz(); }

    // How far a sounding tone may run ahead of the clock, and so how often the console
    // must advance it at least.
    static constexpr uint32_t kLeadUs = 100000;

private:
    SpeakerAudio(int rate_hz);
    static void callback(void* self, Uint8* stream, int bytes);

    ToneTimeline timeline_;
    SDL_AudioDeviceID device_ = 0;
};

} // namespace host
