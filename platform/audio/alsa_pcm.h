// One ALSA PCM opened for a wave device: the only file of the layer that speaks ALSA.
#pragma once

#include <cstdint>
#include <string>

#include <mmsystem.h>

typedef struct _snd_pcm snd_pcm_t;

namespace platform::audio {

enum class Direction { kPlayback, kCapture };

// The ALSA name the layer uses for a direction ($VEK2_AUDIO_OUT / $VEK2_AUDIO_IN or "default").
std::string deviceName(Direction direction);

class AlsaPcm {
public:
    AlsaPcm() = default;
    ~AlsaPcm();
    AlsaPcm(const AlsaPcm&) = delete;
    AlsaPcm& operator=(const AlsaPcm&) = delete;

    // Opens the direction's device for the format (never waits for a busy device).
    // MMSYSERR_NOERROR, MMSYSERR_NODRIVER when there is no such device, MMSYSERR_ALLOCATED when
    // it is busy, WAVERR_BADFORMAT when it cannot take the format.
    MMRESULT open(Direction direction, const WAVEFORMATEX& format);
    void close();
    bool isOpen() const { return pcm_ != nullptr; }

    // Frames the device holds at once, and the frames it moves per period.
    uint32_t bufferFrames() const { return bufferFrames_; }
    uint32_t periodFrames() const { return periodFrames_; }

    // Plays or records whole frames, blocking as the device needs; recovers from an under- or
    // overrun (reported as debug output: a sound server may drop what it still held). False when
    // the device failed for good.
    bool write(const void* data, uint32_t frames);
    bool read(void* data, uint32_t frames);
    // Frames written but not yet heard (0 when the device cannot tell).
    uint32_t delay();
    // Pauses or resumes the device where it can; false when it cannot pause.
    bool pause(bool paused);
    // Starts a device that holds frames but has not started: it starts by itself only once a
    // whole buffer is written, so the end of a sound (or a sound shorter than the buffer) would
    // otherwise wait for ever.
    void playHeld();
    // Makes a device that ran dry after the end of a sound ready for the next one. That is no
    // underrun (nothing was waiting to be played), so nothing is reported.
    void readyAfterEnd();
    void drop();  // stops at once, discarding what the device holds, and gets ready again
    void drain(); // plays what the device holds, then stops

private:
    snd_pcm_t* pcm_ = nullptr;
    uint32_t bufferFrames_ = 0;
    uint32_t periodFrames_ = 0;
    bool canPause_ = false;
};

// Whether the direction's device takes the format, asked without setting it up (a device that
// writes a file creates none). Results as AlsaPcm::open.
MMRESULT queryFormat(Direction direction, const WAVEFORMATEX& format);

// Whether the direction's device exists and can be opened now.
bool deviceAvailable(Direction direction);

} // namespace platform::audio
