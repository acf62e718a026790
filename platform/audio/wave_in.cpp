// Wave input: each open input has a recording thread that fills the added buffers from ALSA in
// order. It reads no faster than the layer clock allows, so a device that hands out data at any
// speed (a capture file) records in real time, and tests on the manual clock decide how much.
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

struct WaveIn : WaveDevice {
    bool buffersQueued() const override { return !queue.empty(); }
    bool requestPending() const override { return resetRequested || handBack; }

    uint32_t period = 0;

    // Guarded by the kernel lock.
    std::deque<LPWAVEHDR> queue; // added, the front one being filled
    bool recording = false;
    uint64_t startMs = 0;        // clock time of the last start
    uint64_t framesAtStart = 0;  // frames recorded before it
    uint64_t framesRead = 0;     // since opening (or the last reset)
    bool handBack = false;       // stop: give back the buffer being filled
    uint64_t stopAt = 0;         // frames recorded by the time of the stop
    bool resetRequested = false;
    bool reading = false;
};

WaveIn* findInput(HWAVEIN handle) {
    return static_cast<WaveIn*>(findDevice(Direction::kCapture, reinterpret_cast<UINT_PTR>(handle)));
}

HWAVEIN handleOf(const WaveIn& in) { return reinterpret_cast<HWAVEIN>(in.handle); }

// Frames the clock allows to have been recorded by now.
uint64_t framesDue(const WaveIn& in, uint64_t nowMs) {
    if (!in.recording) return in.framesRead;
    return in.framesAtStart + (nowMs - in.startMs) * in.format.nSamplesPerSec / 1000;
}

Deadline timeOfFrame(const WaveIn& in, uint64_t frame) {
    uint64_t rate = in.format.nSamplesPerSec;
    if (frame <= in.framesAtStart) return in.startMs;
    return in.startMs + ((frame - in.framesAtStart) * 1000 + rate - 1) / rate;
}

void giveBack(KernelLock& lock, WaveIn& in, std::vector<LPWAVEHDR> headers) {
    if (headers.empty()) return;
    for (LPWAVEHDR header : headers) finishHeader(header);
    lock.unlock();
    for (LPWAVEHDR header : headers) in.callback.notify(handleOf(in), WIM_DATA, (DWORD_PTR)header);
    lock.lock();
}

// Reads up to `frames` frames into the front buffer, without the lock.
void readInto(KernelLock& lock, WaveIn& in, uint32_t frames, std::vector<uint8_t>& scratch) {
    LPWAVEHDR header = in.queue.front();
    scratch.resize((size_t)frames * in.format.nBlockAlign);
    in.reading = true;
    lock.unlock();
    bool ok = in.pcm.read(scratch.data(), frames);
    if (!ok) std::fill(scratch.begin(), scratch.end(), in.format.wBitsPerSample == 8 ? 0x80 : 0);
    lock.lock();
    in.reading = false;
    memcpy(header->lpData + header->dwBytesRecorded, scratch.data(), scratch.size());
    header->dwBytesRecorded += (DWORD)scratch.size();
    in.framesRead += frames;
    wakeWaiters();
}

uint32_t roomFrames(const WaveIn& in, LPWAVEHDR header) {
    return (header->dwBufferLength - header->dwBytesRecorded) / in.format.nBlockAlign;
}

void recordLoop(WaveIn* inPtr) {
    WaveIn& in = *inPtr;
    std::vector<uint8_t> scratch;
    auto lock = lockKernel();
    while (!in.closing) {
        if (in.resetRequested) {
            std::vector<LPWAVEHDR> back(in.queue.begin(), in.queue.end());
            in.queue.clear();
            lock.unlock();
            in.pcm.drop();
            lock.lock();
            in.framesRead = 0;
            giveBack(lock, in, back);
            in.resetRequested = in.handBack = false;
            wakeWaiters();
            continue;
        }
        uint64_t due = in.handBack ? in.stopAt : framesDue(in, clockNowMs());
        if (!in.queue.empty()) {
            LPWAVEHDR front = in.queue.front();
            uint32_t room = roomFrames(in, front);
            if (room == 0) {
                in.queue.pop_front();
                giveBack(lock, in, {front});
                continue;
            }
            // While recording, a period at a time; when stopping, whatever was due.
            uint32_t chunk = std::min<uint32_t>(room, in.period);
            uint64_t available = due > in.framesRead ? due - in.framesRead : 0;
            if (available >= chunk || (in.handBack && available > 0)) {
                readInto(lock, in, (uint32_t)std::min<uint64_t>(chunk, available), scratch);
                continue;
            }
        }
        if (in.handBack) {
            std::vector<LPWAVEHDR> back;
            if (!in.queue.empty() && in.queue.front()->dwBytesRecorded > 0) {
                back.push_back(in.queue.front());
                in.queue.pop_front();
            }
            lock.unlock();
            in.pcm.drop();
            lock.lock();
            giveBack(lock, in, back);
            in.handBack = false;
            wakeWaiters();
            continue;
        }
        Deadline nextRead = kNoDeadline;
        if (in.recording && !in.queue.empty()) {
            uint32_t chunk = std::min<uint32_t>(roomFrames(in, in.queue.front()), in.period);
            nextRead = timeOfFrame(in, in.framesRead + chunk);
        }
        in.waitForWork(lock, nextRead);
    }
}


// Runs a request on the recording thread and waits until it is done.
template <typename Pending> void await(KernelLock& lock, WaveIn& in, Pending pending) {
    in.poke();
    if (!in.onItsThread()) waitUntil(lock, kNoDeadline, [&] { return !pending(); });
}

} // namespace

bool waveInSettle(HWAVEIN handle) {
    return settleDevice(Direction::kCapture, reinterpret_cast<UINT_PTR>(handle));
}

} // namespace platform::audio

using namespace platform;
using namespace platform::audio;

UINT WINAPI waveInGetNumDevs(void) {
    return deviceAvailable(Direction::kCapture) ? 1 : 0;
}

MMRESULT WINAPI waveInGetDevCaps(UINT_PTR device, LPWAVEINCAPS caps, UINT size) {
    if (!caps) return MMSYSERR_INVALPARAM;
    MMRESULT checked = checkCapsDevice(Direction::kCapture, device);
    if (checked != MMSYSERR_NOERROR) return checked;
    return copyCaps(baseCaps<WAVEINCAPS>(Direction::kCapture, 2), caps, size);
}

MMRESULT WINAPI waveInOpen(LPHWAVEIN result, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                           DWORD_PTR instance, DWORD flags) {
    auto setUp = [](WaveIn& in) { in.period = in.pcm.periodFrames(); };
    return openWave(Direction::kCapture, result, device, format, callback, instance, flags, WIM_OPEN, setUp,
                    recordLoop);
}

MMRESULT WINAPI waveInClose(HWAVEIN handle) {
    return closeDevice(Direction::kCapture, reinterpret_cast<UINT_PTR>(handle), WIM_CLOSE);
}

MMRESULT WINAPI waveInPrepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) {
    return prepareOn(Direction::kCapture, reinterpret_cast<UINT_PTR>(handle), header, size);
}

MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) {
    return unprepareOn(Direction::kCapture, reinterpret_cast<UINT_PTR>(handle), header, size);
}

MMRESULT WINAPI waveInAddBuffer(HWAVEIN handle, LPWAVEHDR header, UINT size) {
    auto lock = lockKernel();
    WaveIn* in = findInput(handle);
    if (!in) return MMSYSERR_INVALHANDLE;
    MMRESULT queued = queueHeader(header, size, emptyBuffersOf(Direction::kCapture));
    if (queued != MMSYSERR_NOERROR) return queued;
    header->dwBytesRecorded = 0;
    in->queue.push_back(header);
    in->poke();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInStart(HWAVEIN handle) {
    auto lock = lockKernel();
    WaveIn* in = findInput(handle);
    if (!in) return MMSYSERR_INVALHANDLE;
    if (!in->recording) {
        in->recording = true;
        in->startMs = clockNowMs();
        in->framesAtStart = in->framesRead;
        in->poke();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInStop(HWAVEIN handle) {
    auto lock = lockKernel();
    WaveIn* in = findInput(handle);
    if (!in) return MMSYSERR_INVALHANDLE;
    // What the clock allowed by now is recorded; the buffer being filled comes back with it.
    if (in->recording) in->stopAt = framesDue(*in, clockNowMs());
    else in->stopAt = in->framesRead;
    in->recording = false;
    in->handBack = true;
    await(lock, *in, [&] { return in->handBack || in->reading; });
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInReset(HWAVEIN handle) {
    auto lock = lockKernel();
    WaveIn* in = findInput(handle);
    if (!in) return MMSYSERR_INVALHANDLE;
    in->recording = false;
    in->resetRequested = true;
    await(lock, *in, [&] { return in->resetRequested; });
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInGetPosition(HWAVEIN handle, LPMMTIME time, UINT size) {
    auto lock = lockKernel();
    WaveIn* in = findInput(handle);
    if (!in) return MMSYSERR_INVALHANDLE;
    return reportPosition(in->framesRead, in->format, time, size);
}
