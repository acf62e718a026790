// Wave output: each open output has a playing thread that hands the queued buffers to ALSA a
// period at a time and gives each buffer back (MM_WOM_DONE) once it has been heard.
//
// What has been heard is read from the layer clock, anchored to the device: a real device says
// how much it still holds, and the clock carries that forward between writes; a device that takes
// data at any speed (ALSA's null and file PCMs) is held to the clock alone. Tests on the manual
// clock therefore see playback advance exactly as far as they advance time.
#include "wave_out.h"

#include "base/clock.h"
#include "base/wait.h"
#include "pcm_samples.h"
#include "wave_device.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace platform::audio {
namespace {

struct Heard {
    LPWAVEHDR header;
    uint64_t endFrame; // the buffer is heard when the play head reaches this frame
};

// A loop of buffers (WHDR_BEGINLOOP to WHDR_ENDLOOP) being played. While repeats are left, its
// buffers stay queued from its first one (pending.front()) on; its last pass gives them back as
// they are heard, like any other buffer.
struct Loop {
    bool active = false;
    DWORD repeatsLeft = 0;          // passes still to come after this one
    uint64_t passStart = 0;         // frames written when this pass began
    std::vector<uint64_t> passEnds; // where each buffer of the loop ended in this pass
    bool breakRequested = false;    // waveOutBreakLoop: this pass is the last
};

struct PeakSpan {
    uint64_t start, end; // frames [start, end)
    int32_t peaks[2];
};

struct WaveOut : WaveDevice {
    bool buffersQueued() const override { return !pending.empty() || !written.empty(); }
    bool requestPending() const override { return resetRequested || loop.breakRequested; }

    uint32_t lead = 0;   // frames the thread keeps written ahead of the play head
    uint32_t period = 0; // frames per write

    // Guarded by the kernel lock.
    std::deque<LPWAVEHDR> pending; // not yet written for the last time
    size_t cursor = 0;             // pending[cursor] is being written (0 unless a loop repeats)
    DWORD frontOffset = 0;         // bytes of pending[cursor] already written
    Loop loop;
    std::deque<Heard> written;     // written to the device, not yet heard
    std::deque<PeakSpan> peaks;    // loudest samples of what the device holds
    uint64_t framesWritten = 0;    // since opening
    uint64_t positionBase = 0;     // the frame that position 0 stands for (moves on reset)
    bool running = false;          // the play head moves with the clock
    uint64_t anchorMs = 0;         // the play head was at anchorFrame at clock time anchorMs
    uint64_t anchorFrame = 0;
    uint64_t stoppedHead = 0; // the play head while not running
    bool paused = false;
    bool devicePaused = false;
    DWORD volume = 0xFFFFFFFF;
    bool resetRequested = false;
    bool writing = false;     // the thread is inside a device write
    uint64_t heldPlayedAt = 0; // framesWritten when the device was last told to play what it held
};

// The volume new outputs start with; guarded by the kernel lock.
DWORD gDeviceVolume = 0xFFFFFFFF;

DWORD gDeviceVolumeNow() {
    auto lock = lockKernel();
    return gDeviceVolume;
}

WaveOut* findOutput(HWAVEOUT handle) {
    return static_cast<WaveOut*>(findDevice(Direction::kPlayback, reinterpret_cast<UINT_PTR>(handle)));
}

// Every open output. Kernel lock held.
std::vector<WaveOut*> outputs() {
    std::vector<WaveOut*> all;
    for (WaveDevice* device : openDevices(Direction::kPlayback)) all.push_back(static_cast<WaveOut*>(device));
    return all;
}

HWAVEOUT handleOf(WaveOut* out) { return reinterpret_cast<HWAVEOUT>(out->handle); }

uint64_t playHead(const WaveOut& out, uint64_t nowMs) {
    if (!out.running) return out.stoppedHead;
    uint64_t byClock = out.anchorFrame + (nowMs - out.anchorMs) * out.format.nSamplesPerSec / 1000;
    return std::min(byClock, out.framesWritten);
}

// The clock time at which the play head reaches `frame`, while running.
Deadline timeOfFrame(const WaveOut& out, uint64_t frame) {
    if (frame <= out.anchorFrame) return out.anchorMs;
    uint64_t rate = out.format.nSamplesPerSec;
    return out.anchorMs + ((frame - out.anchorFrame) * 1000 + rate - 1) / rate;
}

void stopHead(WaveOut& out, uint64_t nowMs) {
    out.stoppedHead = playHead(out, nowMs);
    out.running = false;
}

void startHead(WaveOut& out, uint64_t nowMs) {
    out.anchorFrame = out.stoppedHead;
    out.anchorMs = nowMs;
    out.running = true;
}

bool hasData(const WaveOut& out) { return out.cursor < out.pending.size(); }

// Buffers of the loop written in this pass are heard for the last time: they leave the queue.
void releaseLoopPass(WaveOut& out) {
    for (size_t i = 0; i < out.cursor; ++i) out.written.push_back({out.pending[i], out.loop.passEnds[i]});
    out.pending.erase(out.pending.begin(), out.pending.begin() + (std::ptrdiff_t)out.cursor);
    out.cursor = 0;
    out.loop.passEnds.clear();
}

// The current buffer is about to be written from its start.
void startBuffer(WaveOut& out) {
    LPWAVEHDR header = out.pending[out.cursor];
    if (!(header->dwFlags & WHDR_BEGINLOOP) || out.loop.active) return; // loops do not nest
    out.loop = Loop{};
    out.loop.active = true;
    out.loop.repeatsLeft = header->dwLoops > 1 ? header->dwLoops - 1 : 0;
    out.loop.passStart = out.framesWritten;
}

// The current buffer has been written whole: it waits to be heard, or stays for the loop's next
// pass; at the loop's end the next pass starts from the loop's first buffer.
void finishBuffer(WaveOut& out) {
    LPWAVEHDR header = out.pending[out.cursor];
    out.frontOffset = 0;
    bool repeating = out.loop.active && out.loop.repeatsLeft > 0;
    if (repeating) {
        out.loop.passEnds.push_back(out.framesWritten);
        ++out.cursor;
    } else {
        out.pending.pop_front();
        out.written.push_back({header, out.framesWritten});
    }
    if (!(header->dwFlags & WHDR_ENDLOOP) || !out.loop.active) return;
    if (!repeating) {
        out.loop.active = false;
    } else if (out.framesWritten == out.loop.passStart) {
        // A pass without a single frame would repeat for ever without a sound.
        releaseLoopPass(out);
        out.loop.active = false;
    } else {
        --out.loop.repeatsLeft;
        out.cursor = 0;
        out.loop.passEnds.clear();
        out.loop.passStart = out.framesWritten;
    }
}

// Gives buffers back in order, without the kernel lock.
void giveBack(KernelLock& lock, WaveOut& out, const std::vector<LPWAVEHDR>& headers) {
    if (headers.empty()) return;
    lock.unlock();
    for (LPWAVEHDR header : headers) out.callback.notify(handleOf(&out), WOM_DONE, (DWORD_PTR)header);
    lock.lock();
}

void doReset(KernelLock& lock, WaveOut& out) {
    std::vector<LPWAVEHDR> back;
    for (const Heard& h : out.written) back.push_back(h.header);
    back.insert(back.end(), out.pending.begin(), out.pending.end());
    out.written.clear();
    out.pending.clear();
    out.peaks.clear();
    out.cursor = 0;
    out.frontOffset = 0;
    out.loop = Loop{};
    // Frames the device still holds after every buffer was heard are the last moments of the
    // sound, still in a sound server's pipeline: they play out rather than being cut off. A paused
    // device would keep them for the next sound, so there they go.
    if (!back.empty() || out.paused) {
        lock.unlock();
        out.pcm.drop();
        lock.lock();
    }
    out.running = false;
    out.stoppedHead = out.positionBase = out.framesWritten;
    for (LPWAVEHDR header : back) finishHeader(header);
    giveBack(lock, out, back);
    out.resetRequested = false;
    wakeWaiters();
}

// Takes the next frames of the current buffer into `scratch`; a buffer with no whole frame left
// is finished at once. Returns the frames taken.
uint32_t takeFrames(WaveOut& out, std::vector<uint8_t>& scratch) {
    const DWORD align = out.format.nBlockAlign;
    while (hasData(out)) {
        LPWAVEHDR header = out.pending[out.cursor];
        if (out.frontOffset == 0) startBuffer(out);
        DWORD left = header->dwBufferLength > out.frontOffset ? header->dwBufferLength - out.frontOffset : 0;
        uint32_t frames = std::min<uint32_t>(left / align, out.period);
        if (frames > 0) {
            scratch.assign(header->lpData + out.frontOffset,
                           header->lpData + out.frontOffset + frames * align);
            out.frontOffset += frames * align;
            return frames;
        }
        finishBuffer(out);
    }
    return 0;
}

// Writes one period to the device; the lock is released while the device takes it.
void writePeriod(KernelLock& lock, WaveOut& out, std::vector<uint8_t>& scratch) {
    uint32_t frames = takeFrames(out, scratch);
    if (frames == 0) return;
    applyVolume(scratch.data(), frames, out.format, out.volume);
    PeakSpan span = {out.framesWritten, out.framesWritten + frames, {0, 0}};
    measurePeaks(scratch.data(), frames, out.format, span.peaks);
    // The head stands still only once the program's data ran out: the device may have run dry
    // since, as it should, and that is not reported as an underrun.
    bool afterEnd = !out.running;
    if (!out.running && !out.paused) startHead(out, clockNowMs());
    out.writing = true;
    lock.unlock();
    if (afterEnd) out.pcm.readyAfterEnd();
    bool ok = out.pcm.write(scratch.data(), frames);
    uint32_t delay = ok ? out.pcm.delay() : 0;
    lock.lock();
    out.writing = false;
    out.framesWritten += frames;
    out.peaks.push_back(span);
    // A device that knows how much it holds sets the play head; the clock carries it on.
    if (delay > 0 && out.running && delay <= out.framesWritten) {
        out.anchorFrame = out.framesWritten - delay;
        out.anchorMs = clockNowMs();
    }
    LPWAVEHDR current = out.pending[out.cursor];
    if (out.frontOffset >= current->dwBufferLength - current->dwBufferLength % out.format.nBlockAlign)
        finishBuffer(out);
    wakeWaiters();
}

// Out of data: what the device holds plays now, though it may be less than the device waits
// for before it starts (a short sound, or the end of one after an underrun).
void playHeld(KernelLock& lock, WaveOut& out) {
    out.heldPlayedAt = out.framesWritten;
    out.writing = true; // a pause waits for the start, as for a write, then the device is paused
    lock.unlock();
    out.pcm.playHeld();
    lock.lock();
    out.writing = false;
    wakeWaiters();
}

// Buffers whose last frame has been heard, taken off the queue and marked done.
std::vector<LPWAVEHDR> takeHeard(WaveOut& out, uint64_t head) {
    std::vector<LPWAVEHDR> heard;
    while (!out.written.empty() && out.written.front().endFrame <= head) {
        finishHeader(out.written.front().header);
        heard.push_back(out.written.front().header);
        out.written.pop_front();
    }
    while (!out.peaks.empty() && out.peaks.front().end <= head) out.peaks.pop_front();
    return heard;
}

Deadline nextDue(const WaveOut& out) {
    if (!out.running) return kNoDeadline;
    Deadline due = kNoDeadline;
    if (!out.written.empty()) due = std::min(due, timeOfFrame(out, out.written.front().endFrame));
    if (hasData(out) && out.framesWritten >= out.lead)
        due = std::min(due, timeOfFrame(out, out.framesWritten - out.lead + 1));
    // The play head stops where the data ends.
    due = std::min(due, timeOfFrame(out, out.framesWritten));
    return due;
}

void playLoop(WaveOut* outPtr) {
    WaveOut& out = *outPtr;
    std::vector<uint8_t> scratch;
    auto lock = lockKernel();
    while (!out.closing) {
        if (out.resetRequested) {
            doReset(lock, out);
            continue;
        }
        if (out.loop.breakRequested) {
            out.loop.breakRequested = false;
            if (out.loop.active && out.loop.repeatsLeft > 0) {
                out.loop.repeatsLeft = 0;
                releaseLoopPass(out);
            }
            wakeWaiters();
            continue;
        }
        if (out.paused != out.devicePaused) {
            bool paused = out.paused;
            lock.unlock();
            out.pcm.pause(paused);
            lock.lock();
            out.devicePaused = paused;
            continue;
        }
        uint64_t now = clockNowMs();
        uint64_t head = playHead(out, now);
        std::vector<LPWAVEHDR> heard = takeHeard(out, head);
        if (!heard.empty()) {
            giveBack(lock, out, heard);
            continue;
        }
        // Out of data: the head stops. (With data still queued the thread is merely late, as
        // when manual time jumps: it writes on and the head catches up with the clock.)
        if (out.running && head >= out.framesWritten && !hasData(out)) stopHead(out, now);
        if (!out.paused && hasData(out) && out.framesWritten - head < out.lead) {
            writePeriod(lock, out, scratch);
            continue;
        }
        if (!out.paused && !hasData(out) && out.heldPlayedAt != out.framesWritten) {
            playHeld(lock, out);
            continue;
        }
        out.waitForWork(lock, nextDue(out));
    }
}


// Device IDs passed where a handle may stand: 0 and WAVE_MAPPER.
bool isDeviceId(HWAVEOUT handle) {
    UINT_PTR id = reinterpret_cast<UINT_PTR>(handle);
    return id == 0 || id == WAVE_MAPPER || id == (UINT_PTR)-1;
}

} // namespace

int32_t outputPeak(int channel) {
    auto lock = lockKernel();
    uint64_t now = clockNowMs();
    int32_t loudest = 0;
    for (WaveOut* out : outputs()) {
        if (!out->running) continue;
        uint64_t head = playHead(*out, now);
        for (const PeakSpan& span : out->peaks)
            if (span.start <= head && head < span.end) loudest = std::max(loudest, span.peaks[channel & 1]);
    }
    return loudest;
}

bool isOpenOutput(HWAVEOUT handle) {
    auto lock = lockKernel();
    return findOutput(handle) != nullptr;
}

bool waveOutSettle(HWAVEOUT handle) {
    return settleDevice(Direction::kPlayback, reinterpret_cast<UINT_PTR>(handle));
}

} // namespace platform::audio

using namespace platform;
using namespace platform::audio;

UINT WINAPI waveOutGetNumDevs(void) {
    return deviceAvailable(Direction::kPlayback) ? 1 : 0;
}

MMRESULT WINAPI waveOutGetDevCaps(UINT_PTR device, LPWAVEOUTCAPS caps, UINT size) {
    if (!caps) return MMSYSERR_INVALPARAM;
    MMRESULT checked = checkCapsDevice(Direction::kPlayback, device);
    if (checked != MMSYSERR_NOERROR) return checked;
    WAVEOUTCAPS full = baseCaps<WAVEOUTCAPS>(Direction::kPlayback, 1);
    full.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_SAMPLEACCURATE;
    return copyCaps(full, caps, size);
}

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT result, UINT device, LPCWAVEFORMATEX format,
                            DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
    auto setUp = [](WaveOut& out) {
        out.lead = out.pcm.bufferFrames();
        out.period = std::min(out.pcm.periodFrames(), out.lead);
        out.volume = gDeviceVolumeNow();
    };
    return openWave(Direction::kPlayback, result, device, format, callback, instance, flags, WOM_OPEN, setUp,
                    playLoop);
}

MMRESULT WINAPI waveOutClose(HWAVEOUT handle) {
    return closeDevice(Direction::kPlayback, reinterpret_cast<UINT_PTR>(handle), WOM_CLOSE);
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    return prepareOn(Direction::kPlayback, reinterpret_cast<UINT_PTR>(handle), header, size);
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    return unprepareOn(Direction::kPlayback, reinterpret_cast<UINT_PTR>(handle), header, size);
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    auto lock = lockKernel();
    WaveOut* out = findOutput(handle);
    if (!out) return MMSYSERR_INVALHANDLE;
    MMRESULT queued = queueHeader(header, size, emptyBuffersOf(Direction::kPlayback));
    if (queued != MMSYSERR_NOERROR) return queued;
    header->lpNext = nullptr;
    // Data after a silence plays from now, not from when the output ran dry.
    uint64_t now = clockNowMs();
    if (out->running && !hasData(*out) && playHead(*out, now) >= out->framesWritten)
        stopHead(*out, now);
    out->pending.push_back(header);
    out->poke();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPause(HWAVEOUT handle) {
    auto lock = lockKernel();
    WaveOut* out = findOutput(handle);
    if (!out) return MMSYSERR_INVALHANDLE;
    if (!out->paused) {
        out->paused = true;
        if (out->running) stopHead(*out, clockNowMs());
        out->poke();
    }
    // Once this returns, nothing more reaches the device until the output restarts.
    if (!out->onItsThread()) waitUntil(lock, kNoDeadline, [&] { return !out->writing; });
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutRestart(HWAVEOUT handle) {
    auto lock = lockKernel();
    WaveOut* out = findOutput(handle);
    if (!out) return MMSYSERR_INVALHANDLE;
    if (out->paused) {
        out->paused = false;
        if (out->stoppedHead < out->framesWritten) startHead(*out, clockNowMs());
        out->poke();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutBreakLoop(HWAVEOUT handle) {
    auto lock = lockKernel();
    WaveOut* out = findOutput(handle);
    if (!out) return MMSYSERR_INVALHANDLE;
    // The loop's buffers play to their end once more, then playing goes on behind them.
    if (out->loop.active) {
        out->loop.breakRequested = true;
        out->poke();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutReset(HWAVEOUT handle) {
    auto lock = lockKernel();
    WaveOut* out = findOutput(handle);
    if (!out) return MMSYSERR_INVALHANDLE;
    if (out->onItsThread()) return MMSYSERR_HANDLEBUSY;
    out->resetRequested = true;
    out->poke();
    // Every buffer has come back (and its notification gone out) when this returns.
    waitUntil(lock, kNoDeadline, [&] { return !out->resetRequested; });
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT size) {
    auto lock = lockKernel();
    WaveOut* out = findOutput(handle);
    if (!out) return MMSYSERR_INVALHANDLE;
    // After a reset that left the device its last frames to play, the play head stands before
    // positionBase until they are out: the position stays at 0 meanwhile.
    uint64_t head = playHead(*out, clockNowMs());
    return reportPosition(head > out->positionBase ? head - out->positionBase : 0, out->format, time, size);
}

MMRESULT WINAPI waveOutSetVolume(HWAVEOUT handle, DWORD volume) {
    auto lock = lockKernel();
    if (WaveOut* out = findOutput(handle)) {
        out->volume = volume;
        return MMSYSERR_NOERROR;
    }
    if (!isDeviceId(handle)) return MMSYSERR_INVALHANDLE;
    gDeviceVolume = volume;
    for (WaveOut* out : outputs()) out->volume = volume;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutGetVolume(HWAVEOUT handle, LPDWORD volume) {
    if (!volume) return MMSYSERR_INVALPARAM;
    auto lock = lockKernel();
    if (WaveOut* out = findOutput(handle)) {
        *volume = out->volume;
        return MMSYSERR_NOERROR;
    }
    if (!isDeviceId(handle)) return MMSYSERR_INVALHANDLE;
    *volume = gDeviceVolume;
    return MMSYSERR_NOERROR;
}
