// The mixer: one device, belonging to the wave output, with one destination line (the speakers)
// whose one control is a peak meter of what the output plays.
#include "wave_out.h"

#include "alsa_pcm.h"
#include "base/wait.h"
#include "device_callback.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::audio {
namespace {

// The ID of the only line. mixerGetLineInfo and mixerGetLineControls compare caller-supplied line
// IDs against it.
constexpr DWORD kSpeakersLine = 0xFFFF0000;
constexpr DWORD kPeakMeterControl = 1;

// One record per mixerOpen. The handle is the value handed back to the caller.
struct Mixer {
    UINT_PTR handle;
    DeviceCallback callback;
};

std::vector<Mixer> gMixers; // guarded by the kernel lock
// Handles come from this counter: the first open gets 0x5801, the next 0x5802. Closing a handle
// does not return its number to the counter.
UINT_PTR gLastMixer = 0x5800;

// Takes the kernel lock itself, so callers must not already hold it.
bool mixerOpenHandle(HMIXEROBJ object) {
    auto lock = lockKernel();
    auto value = reinterpret_cast<UINT_PTR>(object);
    return std::any_of(gMixers.begin(), gMixers.end(), [&](const Mixer& m) { return m.handle == value; });
}

// Resolves what a mixer call names (a mixer handle, a mixer ID, a wave output handle or ID) to
// the one mixer device. MMSYSERR_NOERROR when it names it.
MMRESULT resolve(HMIXEROBJ object, DWORD flags) {
    UINT_PTR id = reinterpret_cast<UINT_PTR>(object);
    // The top four bits of flags choose how the object is read. MIXER_OBJECTF_MIXER is zero, so
    // flags with none of these bits set mean a mixer ID.
    switch (flags & 0xF0000000) {
    case MIXER_OBJECTF_HMIXER: return mixerOpenHandle(object) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
    case MIXER_OBJECTF_HWAVEOUT:
        return isOpenOutput(reinterpret_cast<HWAVEOUT>(object)) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
    case MIXER_OBJECTF_MIXER:
    case MIXER_OBJECTF_WAVEOUT:
        // The only accepted IDs are 0, plus WAVE_MAPPER when the object names a wave output. Any
        // other ID fails before the device is checked.
        if (id != 0 && !((flags & MIXER_OBJECTF_WAVEOUT) && (UINT)id == WAVE_MAPPER))
            return MMSYSERR_BADDEVICEID;
        // Even ID 0 fails when there is no playback device.
        return deviceAvailable(Direction::kPlayback) ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
    default: return MMSYSERR_INVALFLAG;
    }
}

void describeSpeakers(MIXERLINE* line) {
    // The caller's cbStruct is kept across the memset, which clears only sizeof(MIXERLINE).
    // mixerGetLineInfo has already checked that the struct is at least that large.
    DWORD cb = line->cbStruct;
    memset(line, 0, sizeof(*line));
    line->cbStruct = cb;
    line->dwDestination = 0;
    line->dwLineID = kSpeakersLine;
    line->fdwLine = MIXERLINE_LINEF_ACTIVE;
    line->dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    line->cChannels = 2;
    // Matches the single control describePeakMeter fills.
    line->cControls = 1;
    snprintf(line->szShortName, sizeof(line->szShortName), "Speakers");
    snprintf(line->szName, sizeof(line->szName), "Speakers");
    line->Target.dwType = MIXERLINE_TARGETTYPE_WAVEOUT;
    line->Target.dwDeviceID = 0;
    line->Target.wMid = 1;
    line->Target.wPid = 1;
    line->Target.vDriverVersion = 0x0100;
    // The name of the playback device, prefixed with "ALSA", cut to fit szPname.
    snprintf(line->Target.szPname, sizeof(line->Target.szPname), "ALSA %s",
             deviceName(Direction::kPlayback).c_str());
}

void describePeakMeter(MIXERCONTROL* control) {
    // Unlike describeSpeakers, this sets cbStruct itself rather than keeping the caller's.
    memset(control, 0, sizeof(*control));
    control->cbStruct = sizeof(*control);
    control->dwControlID = kPeakMeterControl;
    control->dwControlType = MIXERCONTROL_CONTROLTYPE_PEAKMETER;
    snprintf(control->szShortName, sizeof(control->szShortName), "Peak");
    snprintf(control->szName, sizeof(control->szName), "Peak Meter");
    // The meter's range is the signed 16-bit range.
    control->Bounds.lMinimum = -32768;
    control->Bounds.lMaximum = 32767;
}

} // namespace
} // namespace platform::audio

using namespace platform;
using namespace platform::audio;

UINT WINAPI mixerGetNumDevs(void) {
    // There is one mixer exactly when there is a playback device.
    return deviceAvailable(Direction::kPlayback) ? 1 : 0;
}

MMRESULT WINAPI mixerGetDevCaps(UINT_PTR device, LPMIXERCAPS caps, UINT size) {
    if (!caps) return MMSYSERR_INVALPARAM;
    HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(device);
    // The argument may be an open mixer handle or a mixer ID. A value not found among open handles
    // is checked as an ID, so only 0 passes that way.
    MMRESULT found = resolve(object, mixerOpenHandle(object) ? MIXER_OBJECTF_HMIXER : MIXER_OBJECTF_MIXER);
    if (found != MMSYSERR_NOERROR) return found;
    MIXERCAPS full = {};
    full.wMid = 1;
    full.wPid = 1;
    full.vDriverVersion = 0x0100;
    snprintf(full.szPname, sizeof(full.szPname), "ALSA %s", deviceName(Direction::kPlayback).c_str());
    full.cDestinations = 1;
    // At most size bytes are copied, so a smaller caller struct receives the leading fields. A
    // size of 0 copies nothing and still succeeds.
    memcpy(caps, &full, std::min<size_t>(size, sizeof(full)));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mixerOpen(LPHMIXER result, UINT device, DWORD_PTR callback, DWORD_PTR instance,
                          DWORD flags) {
    if (!result) return MMSYSERR_INVALPARAM;
    *result = nullptr;
    // Here the object bits of flags decide whether device is an ID, a wave-output handle or an
    // open mixer handle.
    MMRESULT found = resolve(reinterpret_cast<HMIXEROBJ>((UINT_PTR)device), flags & 0xF0000000);
    if (found != MMSYSERR_NOERROR) return found;
    Mixer mixer = {};
    // Only a window may hear of line and control changes; the meter raises none.
    if (!mixer.callback.set(flags & CALLBACK_TYPEMASK, callback, instance) ||
        (mixer.callback.kind != CALLBACK_NULL && mixer.callback.kind != CALLBACK_WINDOW))
        return MMSYSERR_INVALFLAG;
    // The lock is taken only after all checks pass. It guards both the counter and the list.
    auto lock = lockKernel();
    mixer.handle = ++gLastMixer;
    gMixers.push_back(mixer);
    *result = reinterpret_cast<HMIXER>(mixer.handle);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mixerClose(HMIXER mixer) {
    auto lock = lockKernel();
    auto value = reinterpret_cast<UINT_PTR>(mixer);
    auto it = std::find_if(gMixers.begin(), gMixers.end(), [&](const Mixer& m) { return m.handle == value; });
    if (it == gMixers.end()) return MMSYSERR_INVALHANDLE;
    // After removal, resolve rejects this handle with MMSYSERR_INVALHANDLE.
    gMixers.erase(it);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mixerGetLineInfo(HMIXEROBJ object, LPMIXERLINE line, DWORD flags) {
    // Only a struct of at least the full MIXERLINE size is accepted.
    if (!line || line->cbStruct < sizeof(MIXERLINE)) return MMSYSERR_INVALPARAM;
    MMRESULT found = resolve(object, flags & 0xF0000000);
    if (found != MMSYSERR_NOERROR) return found;
    bool speakers;
    switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    // The speakers are destination 0, the only one mixerGetDevCaps reports.
    case MIXER_GETLINEINFOF_DESTINATION: speakers = line->dwDestination == 0; break;
    case MIXER_GETLINEINFOF_LINEID: speakers = line->dwLineID == kSpeakersLine; break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        speakers = line->dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        break;
    case MIXER_GETLINEINFOF_TARGETTYPE:
        speakers = line->Target.dwType == MIXERLINE_TARGETTYPE_WAVEOUT;
        break;
    case MIXER_GETLINEINFOF_SOURCE: speakers = false; break; // the speakers mix no sources
    default: return MMSYSERR_INVALFLAG;
    }
    // Any query that does not pick out the speakers line fails here without touching the struct.
    if (!speakers) return MIXERR_INVALLINE;
    // The struct is overwritten completely, including the fields the query was read from.
    describeSpeakers(line);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mixerGetLineControls(HMIXEROBJ object, LPMIXERLINECONTROLS controls, DWORD flags) {
    // pamxctrl must hold at least one full MIXERCONTROL, since exactly one is written.
    if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLS) || !controls->pamxctrl ||
        controls->cbmxctrl < sizeof(MIXERCONTROL))
        return MMSYSERR_INVALPARAM;
    MMRESULT found = resolve(object, flags & 0xF0000000);
    if (found != MMSYSERR_NOERROR) return found;
    switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL:
        if (controls->dwLineID != kSpeakersLine) return MIXERR_INVALLINE;
        // The line has one control, so the array must be sized for exactly one.
        if (controls->cControls != 1) return MMSYSERR_INVALPARAM;
        break;
    case MIXER_GETLINECONTROLSF_ONEBYID:
        if (controls->dwControlID != kPeakMeterControl) return MIXERR_INVALCONTROL;
        // A query by ID also tells the caller which line the control belongs to.
        controls->dwLineID = kSpeakersLine;
        break;
    case MIXER_GETLINECONTROLSF_ONEBYTYPE:
        if (controls->dwLineID != kSpeakersLine) return MIXERR_INVALLINE;
        if (controls->dwControlType != MIXERCONTROL_CONTROLTYPE_PEAKMETER) return MIXERR_INVALCONTROL;
        break;
    default: return MMSYSERR_INVALFLAG;
    }
    // Only the first entry of pamxctrl is written.
    describePeakMeter(controls->pamxctrl);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mixerGetControlDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS details,
                                       DWORD flags) {
    if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
        details->cbDetails < sizeof(MIXERCONTROLDETAILS_SIGNED) || details->cChannels < 1)
        return MMSYSERR_INVALPARAM;
    MMRESULT found = resolve(object, flags & 0xF0000000);
    if (found != MMSYSERR_NOERROR) return found;
    // Only value queries are answered. The meter has no list text.
    if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) != MIXER_GETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALFLAG;
    if (details->dwControlID != kPeakMeterControl) return MIXERR_INVALCONTROL;
    // The current peak of each output channel, left then right.
    int32_t left = outputPeak(0), right = outputPeak(1);
    auto* bytes = static_cast<BYTE*>(details->paDetails);
    // Asked for one channel, a meter of two shows the louder one.
    LONG values[2] = {details->cChannels == 1 ? std::max(left, right) : left, right};
    // At most two entries are written, each cbDetails bytes apart. With cChannels 3 and cbDetails
    // 4, bytes 0–3 get the left value, bytes 4–7 the right, and the third entry is left as it was.
    for (DWORD c = 0; c < std::min<DWORD>(details->cChannels, 2); ++c) {
        MIXERCONTROLDETAILS_SIGNED value = {values[c]};
        // memcpy is used because the caller chooses the stride, so an entry's address need not be
        // aligned for the struct.
        memcpy(bytes + c * details->cbDetails, &value, sizeof(value));
    }
    return MMSYSERR_NOERROR;
}
