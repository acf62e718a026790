// Audio test helpers: a private folder whose ALSA file device captures what the layer plays,
// PCM test signals, and a recorder of wave device notifications.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <sound_server.h>
#include <vektest_support.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace audiotest {

using Bytes = std::vector<uint8_t>;

// Points the layer's playback at a file device in a temporary folder of its own (removed with
// the object) and puts the layer clock on manual time; both are put back on destruction.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // The bytes the device has been given (complete once the output is closed).
    Bytes Captured() const;
    std::string Folder() const { return folder_.path().string(); }

private:
    vektest::TempFolder folder_{"vek-audio"};
};

// Points the layer's playback at a sound server of the test's own through ALSA's pulse plug-in,
// as on a desktop, and records what the server plays; the layer clock stays on real time, the
// server's. Check Ready() first; put back on destruction.
class ServerOutput {
public:
    ServerOutput();
    ~ServerOutput();
    ServerOutput(const ServerOutput&) = delete;
    ServerOutput& operator=(const ServerOutput&) = delete;

    bool Ready() const { return ready_; }
    // The frames the server has played so far that were not silent.
    Bytes SoundingHeard() const;
    // All the server has played so far, silence included: it grows in real time.
    size_t HeardBytes() const;

private:
    vektest::TempFolder folder_{"vek-audio"};
    vektest::SoundServer server_;
    bool ready_ = false;
};

// Points the layer's recording at a device of the test's own (through an ALSA configuration file
// in a temporary folder) that records the given bytes, and puts the layer clock on manual time.
class RecordedInput {
public:
    explicit RecordedInput(const Bytes& sound);
    ~RecordedInput();
    RecordedInput(const RecordedInput&) = delete;
    RecordedInput& operator=(const RecordedInput&) = delete;

private:
    vektest::TempFolder folder_{"vek-audio"};
};

// The layer's playback on a device name that ALSA does not know, restored on destruction.
class MissingOutput {
public:
    MissingOutput();
    ~MissingOutput();
};

// The same for recording.
class MissingInput {
public:
    MissingInput();
    ~MissingInput();
};

WAVEFORMATEX PcmFormat(DWORD rate, WORD channels, WORD bits);

// `ms` milliseconds of 16-bit frames whose every left sample is `left` and right one `right`
// (mono: `left` only).
Bytes ConstantPcm(const WAVEFORMATEX& format, DWORD ms, int16_t left, int16_t right);
// A square wave of the given amplitude (a tone whose peak is exactly that value).
Bytes TonePcm(const WAVEFORMATEX& format, DWORD ms, int16_t amplitude);
// Bytes whose every frame differs from its neighbours', to see order and loss in a capture.
Bytes CountingPcm(const WAVEFORMATEX& format, DWORD ms, uint16_t start);

Bytes Concat(std::initializer_list<const Bytes*> parts);

// A RIFF WAVE file's bytes: a "fmt " chunk with the format (its first 16 bytes, or 18 and the
// extra bytes when cbSize says so) and a "data" chunk.
Bytes WaveFile(const WAVEFORMATEX& format, const Bytes& data);
// Writes bytes to a file; false when it cannot.
bool SaveFile(const std::string& path, const Bytes& bytes);

// One notification of a wave device as a callback function heard it.
struct Notification {
    UINT msg;
    DWORD_PTR param; // the buffer for MM_WOM_DONE
    bool operator==(const Notification&) const = default;
};

// A callback function's recorder: pass Callback() and this as the instance to waveOutOpen.
class Recorder {
public:
    static DWORD_PTR Callback();
    std::vector<Notification> Seen() const;
    int Count(UINT msg) const;

private:
    static void CALLBACK OnNotify(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR p1,
                                  DWORD_PTR p2);
    mutable std::mutex mutex_;
    std::vector<Notification> seen_;
};

// A wave output buffer that owns its bytes.
struct Buffer {
    explicit Buffer(Bytes bytes);
    Buffer(const Buffer&) = delete; // the header points into data
    Buffer& operator=(const Buffer&) = delete;
    Bytes data;
    WAVEHDR header = {};
};

// Advances the manual clock in steps of `stepMs` until `done` holds, settling the output after
// each step; false when it does not within `limitMs`.
template <typename Done> bool AdvanceUntil(HWAVEOUT out, Done done, DWORD stepMs, DWORD limitMs);

} // namespace audiotest

#include "vektest.h"

template <typename Done>
bool audiotest::AdvanceUntil(HWAVEOUT out, Done done, DWORD stepMs, DWORD limitMs) {
    for (DWORD spent = 0;; spent += stepMs) {
        VekTestWaveOutSettle(out);
        if (done()) return true;
        if (spent >= limitMs) return false;
        VekTestClockAdvance(stepMs);
    }
}
