// What wave input and output share: the device IDs they answer to, the checks before opening,
// the rules for buffer headers, how a device's thread waits for work and is waited for, closing,
// and the position in the kind asked. Both directions follow the same documented rules but one:
// an output plays an empty buffer as nothing, an input has nowhere to record into one.
#pragma once

#include "alsa_pcm.h"
#include "base/wait.h"
#include "device_callback.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <mmsystem.h>

namespace platform::audio {

enum class EmptyBuffers { kAllowed, kRefused };
constexpr EmptyBuffers emptyBuffersOf(Direction direction) {
    return direction == Direction::kPlayback ? EmptyBuffers::kAllowed : EmptyBuffers::kRefused;
}

// The parts of an open device that do not depend on its direction.
struct WaveDevice {
    virtual ~WaveDevice() = default;
    // Whether buffers are still queued (a device closes only once none is). Kernel lock held.
    virtual bool buffersQueued() const = 0;
    // Whether a call waits for the thread to carry out a request (a reset, a stop) it has not
    // finished yet. Kernel lock held.
    virtual bool requestPending() const = 0;

    UINT_PTR handle = 0; // small enough for the 32-bit device IDs that may carry it (mixerOpen)
    DeviceCallback callback;
    WAVEFORMATEX format = {};
    AlsaPcm pcm;
    std::thread thread; // plays or records
    std::thread::id threadId;
    bool closing = false; // guarded by the kernel lock: the thread ends

    // Between jobs the thread sleeps in waitForWork; guarded by the kernel lock.
    uint64_t changes = 0;     // bumped by every call that gives the thread work
    uint64_t seenChanges = 0; // what the thread had seen when it last went to wait
    bool waiting = false;
    Deadline waitDeadline = kNoDeadline;

    bool onItsThread() const { return std::this_thread::get_id() == threadId; }
    // A call gave the thread work. Kernel lock held.
    void poke();
    // On the thread: sleeps until `deadline`, new work, a request or closing. Kernel lock held.
    void waitForWork(KernelLock& lock, Deadline deadline);
};

// WAVE_MAPPER and device 0 are the one device of a direction: MMSYSERR_NOERROR when it is there.
MMRESULT checkDevice(Direction direction, UINT device);

// The checks before a device opens. A value is the call's result (a failure, or the answer to
// WAVE_FORMAT_QUERY); none means the device may open.
std::optional<MMRESULT> answerBeforeOpen(Direction direction, bool haveResult, UINT device,
                                         LPCWAVEFORMATEX format, DWORD flags);
// Takes the caller's callback and opens the device's PCM for the format.
MMRESULT openDevice(WaveDevice& device, Direction direction, const WAVEFORMATEX& format, DWORD flags,
                    DWORD_PTR callback, DWORD_PTR instance);

// Buffer headers, with the kernel lock held. A header the device cannot use gives
// MMSYSERR_INVALPARAM, one still queued WAVERR_STILLPLAYING, one not prepared WAVERR_UNPREPARED.
MMRESULT prepareHeader(LPWAVEHDR header, UINT size, EmptyBuffers empty);
MMRESULT unprepareHeader(LPWAVEHDR header, UINT size, EmptyBuffers empty);
// The same on the direction's open device with that handle (MMSYSERR_INVALHANDLE for none), taking
// the kernel lock.
MMRESULT prepareOn(Direction direction, UINT_PTR handle, LPWAVEHDR header, UINT size);
MMRESULT unprepareOn(Direction direction, UINT_PTR handle, LPWAVEHDR header, UINT size);
// A prepared header that is not queued becomes queued (and not done).
MMRESULT queueHeader(LPWAVEHDR header, UINT size, EmptyBuffers empty);
// A header given back: done, no longer queued.
void finishHeader(LPWAVEHDR header);

// The open devices of a direction, in the order they opened. Kernel lock held.
const std::vector<WaveDevice*>& openDevices(Direction direction);
// The open device with that handle, or null. Kernel lock held.
WaveDevice* findDevice(Direction direction, UINT_PTR handle);
// Gives a device that opened its handle, starts its thread and makes it findable (without the
// kernel lock). The device's handle, which the caller hands out before telling the callback.
UINT_PTR startDevice(Direction direction, WaveDevice* device, std::function<void()> run);
// Closes the direction's device: MMSYSERR_INVALHANDLE, MMSYSERR_HANDLEBUSY on its own thread,
// WAVERR_STILLPLAYING while buffers are queued; else its thread ends, an output plays what its
// PCM holds, the device is freed and its callback told `closedMessage`. Without the kernel lock.
MMRESULT closeDevice(Direction direction, UINT_PTR handle, UINT closedMessage);

// waveInOpen and waveOutOpen: the checks before opening, then a new Device with its PCM open, made
// ready by `setUp` and started with its thread running `loop`. The caller holds the handle before
// the callback hears `openedMessage`, as a callback may use it at once.
template <typename Device, typename Handle, typename SetUp>
MMRESULT openWave(Direction direction, Handle* result, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                  DWORD_PTR instance, DWORD flags, UINT openedMessage, SetUp setUp, void (*loop)(Device*)) {
    if (result) *result = nullptr;
    if (auto answer = answerBeforeOpen(direction, result != nullptr, id, format, flags)) return *answer;
    auto device = std::make_unique<Device>();
    MMRESULT opened = openDevice(*device, direction, *format, flags, callback, instance);
    if (opened != MMSYSERR_NOERROR) return opened;
    setUp(*device);
    Device* raw = device.release();
    *result = reinterpret_cast<Handle>(startDevice(direction, raw, [raw, loop] { loop(raw); }));
    raw->callback.notify(*result, openedMessage, 0);
    return MMSYSERR_NOERROR;
}

// Blocks until the open device's thread has done everything due at the current time and waits
// for the clock or for a caller. False when the direction has no open device with that handle.
bool settleDevice(Direction direction, UINT_PTR handle);

// A caps call's device, which may be given as the direction's device ID or as an open handle:
// MMSYSERR_NOERROR when it is there (checkDevice).
MMRESULT checkCapsDevice(Direction direction, UINT_PTR device);

// The position of `frames` frames in the kind the caller asks (bytes for a kind not offered).
MMRESULT reportPosition(uint64_t frames, const WAVEFORMATEX& format, LPMMTIME time, UINT size);

// A direction's capabilities: the fields both kinds of caps share, the rest by the caller.
template <typename Caps> Caps baseCaps(Direction direction, WORD productId) {
    Caps caps = {};
    caps.wMid = 1;
    caps.wPid = productId;
    caps.vDriverVersion = 0x0100;
    std::string name = "ALSA " + deviceName(direction);
    strncpy(caps.szPname, name.c_str(), sizeof(caps.szPname) - 1);
    caps.dwFormats = 0xFFF; // every standard rate, mono and stereo, 8 and 16 bits
    caps.wChannels = 2;
    return caps;
}

// Copies as much of the caps as the caller's size holds.
template <typename Caps> MMRESULT copyCaps(const Caps& full, Caps* caps, UINT size) {
    memcpy(caps, &full, size < sizeof(full) ? size : sizeof(full));
    return MMSYSERR_NOERROR;
}

} // namespace platform::audio
