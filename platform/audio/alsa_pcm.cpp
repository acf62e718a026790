// Opening, configuring, writing to, reading from and closing one ALSA PCM.
#include "alsa_pcm.h"

#include "alsa_calls.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::audio {
namespace {

// Only reached once a device was opened, which the library's loading came before.
const AlsaCalls& alsa() { return *alsaCalls(); }

// Hardware parameters on the heap: the library's size for them is known only once it is loaded.
class HwParams {
public:
    HwParams() { alsa().snd_pcm_hw_params_malloc(&params_); }
    ~HwParams() {
        if (params_) alsa().snd_pcm_hw_params_free(params_);
    }
    HwParams(const HwParams&) = delete;
    HwParams& operator=(const HwParams&) = delete;
    snd_pcm_hw_params_t* get() const { return params_; }

private:
    snd_pcm_hw_params_t* params_ = nullptr;
};

// ALSA reports its own failures on standard error; the layer reports them as result codes.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

std::mutex gConfigMutex;

// The system configuration with $VEK2_AUDIO_CONFIG read on top, loaded once per file name and kept
// for the life of the process (PCMs opened from it may refer to its nodes). Null: the system's.
snd_config_t* layerConfig() {
    const char* path = std::getenv("VEK2_AUDIO_CONFIG");
    if (!path || !*path) return nullptr;
    std::lock_guard<std::mutex> lock(gConfigMutex);
    static std::map<std::string, snd_config_t*> loaded;
    auto found = loaded.find(path);
    if (found != loaded.end()) return found->second;
    snd_config_t* merged = nullptr;
    const AlsaCalls& calls = alsa();
    if (calls.snd_config_update() < 0 || calls.snd_config_copy(&merged, *calls.snd_config) < 0)
        return nullptr;
    snd_input_t* input = nullptr;
    if (calls.snd_input_stdio_open(&input, path, "r") == 0) {
        if (calls.snd_config_load(merged, input) < 0) {
            calls.snd_config_delete(merged);
            merged = nullptr;
        }
        calls.snd_input_close(input);
    }
    loaded[path] = merged;
    return merged;
}

snd_pcm_format_t alsaFormat(const WAVEFORMATEX& format) {
    switch (format.wBitsPerSample) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
    }
}

MMRESULT openResult(int error) {
    return error == -EBUSY || error == -EAGAIN ? MMSYSERR_ALLOCATED : MMSYSERR_NODRIVER;
}

int openPcm(snd_pcm_t** pcm, Direction direction) {
    if (!alsaCalls()) return -ENODEV;
    static std::once_flag quiet;
    std::call_once(quiet, [] { alsa().snd_lib_error_set_handler(quietAlsa); });
    std::string name = deviceName(direction);
    snd_pcm_stream_t stream =
        direction == Direction::kPlayback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    snd_config_t* config = layerConfig();
    return config ? alsa().snd_pcm_open_lconf(pcm, name.c_str(), stream, SND_PCM_NONBLOCK, config)
                  : alsa().snd_pcm_open(pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
}

// Debug output when playback ran dry: the device is restarted, and a sound server behind ALSA
// drops what it still held, so a short stretch of the sound may be missing.
constexpr char kUnderrunText[] = "waveOut: the sound device ran dry (underrun) and was restarted\n";

// About a fifth of a second held by the device: enough against scheduling hiccups on a busy
// machine, little enough that pausing and volume changes are heard at once.
constexpr unsigned kLatencyUs = 200'000;

} // namespace

std::string deviceName(Direction direction) {
    const char* name = std::getenv(direction == Direction::kPlayback ? "VEK2_AUDIO_OUT"
                                                                     : "VEK2_AUDIO_IN");
    return name && *name ? name : "default";
}

AlsaPcm::~AlsaPcm() { close(); }

MMRESULT AlsaPcm::open(Direction direction, const WAVEFORMATEX& format) {
    close();
    snd_pcm_format_t sampleFormat = alsaFormat(format);
    if (sampleFormat == SND_PCM_FORMAT_UNKNOWN) return WAVERR_BADFORMAT;
    int error = openPcm(&pcm_, direction);
    if (error < 0) {
        pcm_ = nullptr;
        return openResult(error);
    }
    error = alsa().snd_pcm_set_params(pcm_, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED,
                                      format.nChannels, format.nSamplesPerSec, 1, kLatencyUs);
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (error == 0) error = alsa().snd_pcm_get_params(pcm_, &buffer, &period);
    if (error < 0 || buffer == 0 || period == 0) {
        close();
        return WAVERR_BADFORMAT;
    }
    HwParams hw;
    canPause_ = hw.get() && alsa().snd_pcm_hw_params_current(pcm_, hw.get()) == 0 &&
                alsa().snd_pcm_hw_params_can_pause(hw.get());
    bufferFrames_ = (uint32_t)buffer;
    periodFrames_ = (uint32_t)period;
    alsa().snd_pcm_nonblock(pcm_, 0); // opened without waiting; plays and records blocking
    return MMSYSERR_NOERROR;
}

void AlsaPcm::close() {
    if (pcm_) alsa().snd_pcm_close(pcm_);
    pcm_ = nullptr;
    bufferFrames_ = periodFrames_ = 0;
}

bool AlsaPcm::write(const void* data, uint32_t frames) {
    const char* bytes = static_cast<const char*>(data);
    ssize_t frameBytes = alsa().snd_pcm_frames_to_bytes(pcm_, 1);
    int failures = 0;
    while (frames > 0) {
        snd_pcm_sframes_t done = alsa().snd_pcm_writei(pcm_, bytes, frames);
        if (done < 0) {
            if (done == -EPIPE) OutputDebugString(kUnderrunText);
            if (++failures > 3 || alsa().snd_pcm_recover(pcm_, (int)done, 1) < 0) return false;
            continue;
        }
        bytes += done * frameBytes;
        frames -= (uint32_t)done;
    }
    return true;
}

bool AlsaPcm::read(void* data, uint32_t frames) {
    char* bytes = static_cast<char*>(data);
    ssize_t frameBytes = alsa().snd_pcm_frames_to_bytes(pcm_, 1);
    int failures = 0;
    while (frames > 0) {
        snd_pcm_sframes_t done = alsa().snd_pcm_readi(pcm_, bytes, frames);
        if (done < 0) {
            if (++failures > 3 || alsa().snd_pcm_recover(pcm_, (int)done, 1) < 0) return false;
            continue;
        }
        if (done == 0) return false; // a capture file at its end
        bytes += done * frameBytes;
        frames -= (uint32_t)done;
    }
    return true;
}

uint32_t AlsaPcm::delay() {
    snd_pcm_sframes_t frames = 0;
    if (!pcm_ || alsa().snd_pcm_delay(pcm_, &frames) < 0 || frames < 0) return 0;
    return (uint32_t)frames;
}

bool AlsaPcm::pause(bool paused) {
    if (!pcm_ || !canPause_) return false;
    snd_pcm_state_t state = alsa().snd_pcm_state(pcm_);
    if (paused && state != SND_PCM_STATE_RUNNING) return true;
    if (!paused && state != SND_PCM_STATE_PAUSED) return true;
    return alsa().snd_pcm_pause(pcm_, paused ? 1 : 0) == 0;
}

void AlsaPcm::playHeld() {
    if (!pcm_ || alsa().snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED) return;
    snd_pcm_sframes_t held = 0;
    if (alsa().snd_pcm_delay(pcm_, &held) == 0 && held > 0) alsa().snd_pcm_start(pcm_);
}

void AlsaPcm::readyAfterEnd() {
    if (!pcm_) return;
    // Asking for the delay brings the state up to date first (a plug-in learns it only then).
    snd_pcm_sframes_t held = 0;
    if (alsa().snd_pcm_delay(pcm_, &held) == -EPIPE || alsa().snd_pcm_state(pcm_) == SND_PCM_STATE_XRUN)
        alsa().snd_pcm_prepare(pcm_);
}

void AlsaPcm::drop() {
    if (!pcm_) return;
    alsa().snd_pcm_drop(pcm_);
    alsa().snd_pcm_prepare(pcm_);
}

void AlsaPcm::drain() {
    if (!pcm_) return;
    if (alsa().snd_pcm_state(pcm_) == SND_PCM_STATE_PAUSED) alsa().snd_pcm_pause(pcm_, 0);
    alsa().snd_pcm_drain(pcm_);
}

MMRESULT queryFormat(Direction direction, const WAVEFORMATEX& format) {
    snd_pcm_format_t sampleFormat = alsaFormat(format);
    if (sampleFormat == SND_PCM_FORMAT_UNKNOWN) return WAVERR_BADFORMAT;
    snd_pcm_t* pcm = nullptr;
    int error = openPcm(&pcm, direction);
    if (error < 0) return openResult(error);
    const AlsaCalls& calls = alsa();
    HwParams params;
    snd_pcm_hw_params_t* hw = params.get();
    bool takes = hw && calls.snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                 calls.snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 &&
                 calls.snd_pcm_hw_params_test_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
                 calls.snd_pcm_hw_params_test_format(pcm, hw, sampleFormat) == 0 &&
                 calls.snd_pcm_hw_params_test_channels(pcm, hw, format.nChannels) == 0 &&
                 calls.snd_pcm_hw_params_test_rate(pcm, hw, format.nSamplesPerSec, 0) == 0;
    alsa().snd_pcm_close(pcm);
    return takes ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

bool deviceAvailable(Direction direction) {
    snd_pcm_t* pcm = nullptr;
    int error = openPcm(&pcm, direction);
    if (error == -EBUSY) return true; // there, but someone else is using it
    if (error < 0) return false;
    alsa().snd_pcm_close(pcm);
    return true;
}

} // namespace platform::audio
