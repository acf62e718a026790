// The device IDs, open checks, buffer-header rules, thread hand-over and positions that wave input
// and output share.
#include "wave_device.h"

#include "base/clock.h"
#include "base/wait.h"
#include "pcm_samples.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace platform::audio {
namespace {

// Open devices by direction, and the last handle given out (outputs and inputs count apart, from
// values no other handle kind of the layer uses). Guarded by the kernel lock.
struct OpenDevices {
    std::vector<WaveDevice*> devices;
    // Open devices in the order they opened: startDevice appends one once its thread runs, and
    // closeDevice erases it.
    UINT_PTR lastHandle;
};
// lastHandle is incremented before use, so the first output opened gets 0x5701 and the first input
// 0x5901.
OpenDevices gOutputs = {{}, 0x5700};
OpenDevices gInputs = {{}, 0x5900};

OpenDevices& devicesOf(Direction direction) { return direction == Direction::kPlayback ? gOutputs : gInputs; }

// A null or short header is refused. The header must have a data pointer unless empty buffers are
// allowed and its length is 0. So an input refuses a header with no data pointer even when its
// length is 0.
bool headerUsable(LPWAVEHDR header, UINT size, EmptyBuffers empty) {
    if (!header || size < sizeof(WAVEHDR)) return false;
    return header->lpData || (empty == EmptyBuffers::kAllowed && header->dwBufferLength == 0);
}

} // namespace

// Counting changes, not only waking, lets waitForWork's predicate see work given while the thread
// was busy elsewhere.
void WaveDevice::poke() {
    ++changes;
    wakeWaiters();
}

void WaveDevice::waitForWork(KernelLock& lock, Deadline deadline) {
    // The count seen now is the baseline: only a poke after this point ends the wait early.
    seenChanges = changes;
    waitDeadline = deadline;
    waiting = true;
    // Waking here lets settleDevice notice that the thread has gone idle.
    wakeWaiters();
    waitUntil(lock, deadline, [&] { return closing || requestPending() || changes != seenChanges; });
    waiting = false;
}

bool settleDevice(Direction direction, UINT_PTR handle) {
    auto lock = lockKernel();
    WaveDevice* device = findDevice(direction, handle);
    if (!device) return false;
    // Settled means the thread is waiting with no poke and no request since. Its deadline must
    // also still be ahead: a passed deadline means it is about to wake and do more.
    waitUntil(lock, kNoDeadline, [&] {
        return device->waiting && device->seenChanges == device->changes && !device->requestPending() &&
               (device->waitDeadline == kNoDeadline || device->waitDeadline > clockNowMs());
    });
    return true;
}

MMRESULT checkCapsDevice(Direction direction, UINT_PTR device) {
    // An open handle counts as device 0. Any other value is checked as a device ID, truncated to
    // UINT.
    if (auto lock = lockKernel(); findDevice(direction, device)) device = 0;
    return checkDevice(direction, (UINT)device);
}

MMRESULT checkDevice(Direction direction, UINT device) {
    // A direction has one device, so an ID of 1 gives MMSYSERR_BADDEVICEID even when a device is
    // there.
    if (device != WAVE_MAPPER && device != 0) return MMSYSERR_BADDEVICEID;
    if (deviceAvailable(direction)) return MMSYSERR_NOERROR;
    // With no device, the mapper reports no driver, while ID 0 reports a bad ID.
    return device == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
}

std::optional<MMRESULT> answerBeforeOpen(Direction direction, bool haveResult, UINT device,
                                         LPCWAVEFORMATEX format, DWORD flags) {
    bool query = flags & WAVE_FORMAT_QUERY;
    // A result pointer is needed unless the call only queries; a format is always needed.
    if ((!query && !haveResult) || !format) return MMSYSERR_INVALPARAM;
    MMRESULT checked = checkDevice(direction, device);
    if (checked != MMSYSERR_NOERROR) return checked;
    // Other formats would reach the device through a codec's converter (acm_converter.h).
    if (!formatSupported(format)) return WAVERR_BADFORMAT;
    // A query is answered here, and no device opens.
    if (query) return queryFormat(direction, *format);
    return std::nullopt;
}

MMRESULT openDevice(WaveDevice& device, Direction direction, const WAVEFORMATEX& format, DWORD flags,
                    DWORD_PTR callback, DWORD_PTR instance) {
    // A rejected callback kind fails before the PCM is touched, so nothing needs undoing.
    if (!device.callback.set(flags, callback, instance)) return MMSYSERR_INVALFLAG;
    device.format = format;
    // Only the plain WAVEFORMATEX is copied, so cbSize is zeroed rather than claiming extra bytes
    // the copy lacks.
    device.format.cbSize = 0;
    return device.pcm.open(direction, device.format);
}

MMRESULT prepareHeader(LPWAVEHDR header, UINT size, EmptyBuffers empty) {
    if (!headerUsable(header, size, empty)) return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT unprepareHeader(LPWAVEHDR header, UINT size, EmptyBuffers empty) {
    if (!headerUsable(header, size, empty)) return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT prepareOn(Direction direction, UINT_PTR handle, LPWAVEHDR header, UINT size) {
    auto lock = lockKernel();
    if (!findDevice(direction, handle)) return MMSYSERR_INVALHANDLE;
    return prepareHeader(header, size, emptyBuffersOf(direction));
}

MMRESULT unprepareOn(Direction direction, UINT_PTR handle, LPWAVEHDR header, UINT size) {
    auto lock = lockKernel();
    if (!findDevice(direction, handle)) return MMSYSERR_INVALHANDLE;
    return unprepareHeader(header, size, emptyBuffersOf(direction));
}

MMRESULT queueHeader(LPWAVEHDR header, UINT size, EmptyBuffers empty) {
    if (!headerUsable(header, size, empty)) return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // Sets queued and clears done in one step; finishHeader does the reverse.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    return MMSYSERR_NOERROR;
}

void finishHeader(LPWAVEHDR header) { header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE; }

const std::vector<WaveDevice*>& openDevices(Direction direction) { return devicesOf(direction).devices; }

WaveDevice* findDevice(Direction direction, UINT_PTR handle) {
    for (WaveDevice* device : devicesOf(direction).devices)
        if (device->handle == handle) return device;
    return nullptr;
}

UINT_PTR startDevice(Direction direction, WaveDevice* device, std::function<void()> run) {
    {
        auto lock = lockKernel();
        // The handle is taken under the lock so that two opens never share one.
        device->handle = ++devicesOf(direction).lastHandle;
    }
    // Callers find the device only once its thread is known.
    device->thread = std::thread(std::move(run));
    // onItsThread compares against this, and closeDevice uses it to refuse a close made from the
    // device's own thread.
    device->threadId = device->thread.get_id();
    {
        auto lock = lockKernel();
        devicesOf(direction).devices.push_back(device);
    }
    return device->handle;
}

MMRESULT closeDevice(Direction direction, UINT_PTR handle, UINT closedMessage) {
    WaveDevice* device;
    {
        auto lock = lockKernel();
        device = findDevice(direction, handle);
        if (!device) return MMSYSERR_INVALHANDLE;
        // A thread cannot join itself.
        if (device->onItsThread()) return MMSYSERR_HANDLEBUSY;
        if (device->buffersQueued()) return WAVERR_STILLPLAYING;
        device->closing = true;
        auto& devices = devicesOf(direction).devices;
        // Once it is out of the list, no other call can find the device, so the rest runs without
        // the lock.
        devices.erase(std::find(devices.begin(), devices.end(), device));
    }
    // The woken thread sees closing and leaves its loop, which lets the join below return.
    wakeWaiters();
    // The PCM is drained and closed, and the device deleted, only after the thread has stopped
    // using them.
    device->thread.join();
    if (direction == Direction::kPlayback) device->pcm.drain();
    device->pcm.close();
    // The callback is copied before the device is freed, and the closed notice goes out last.
    DeviceCallback callback = device->callback;
    delete device;
    callback.notify(reinterpret_cast<HANDLE>(handle), closedMessage, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT reportPosition(uint64_t frames, const WAVEFORMATEX& format, LPMMTIME time, UINT size) {
    if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    switch (time->wType) {
    case TIME_SAMPLES: time->u.sample = (DWORD)frames; break;
    // For example, 44100 frames at 44100 Hz give 1000 ms.
    case TIME_MS: time->u.ms = (DWORD)(frames * 1000 / format.nSamplesPerSec); break;
    default: // other kinds are answered in bytes, as the documented API allows
        time->wType = TIME_BYTES;
        // For example, 100 frames with an nBlockAlign of 4 give 400 bytes.
        time->u.cb = (DWORD)(frames * format.nBlockAlign);
        break;
    }
    return MMSYSERR_NOERROR;
}

} // namespace platform::audio
