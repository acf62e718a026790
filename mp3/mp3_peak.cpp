// The peak meter: the mixer's meter of the wave output, read on a timer of the callback window
// and handed to it as a message.
#include "vekapi.h"
#include "vekmp3.h"

namespace {

// Returns the signed reading of the peak-meter control that FindMeter located, asking for a single
// value for the whole control rather than one per channel. It returns 0 when no mixer is open, no
// control is held, or the query fails, so a 0 can mean silence or no reading at all.
LONG ReadMeter(PVEK_MP3 mp3) {
    auto* meter = static_cast<LPMIXERCONTROL>(mp3->pMeterControl);
    if (!mp3->hMixer || !meter) return 0;
    MIXERCONTROLDETAILS_SIGNED value = {0};
    MIXERCONTROLDETAILS details = {};
    details.cbStruct = sizeof(details);
    details.dwControlID = meter->dwControlID;
    details.cChannels = 1;
    details.cbDetails = sizeof(value);
    details.paDetails = &value;
    if (mixerGetControlDetails((HMIXEROBJ)mp3->hMixer, &details,
                               MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
        return 0;
    return value.lValue;
}

// Finds the PVEK_MP3 through the window's user data. vekMP3PeakInit stores it only after the timer
// is set, so a tick that arrives before then sees null and does nothing. The reading is posted
// back to the same window in wParam, and the timer id is used as the message number, so the id
// chosen must be a message the window handles.
void CALLBACK PeakTick(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    auto* mp3 = reinterpret_cast<PVEK_MP3>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!mp3) return;
    PostMessage(hwnd, (UINT)id, (WPARAM)ReadMeter(mp3), 0);
}

// Each handle and allocation is released only if present and then set to null, so calling this
// twice, or after a partly failed FindMeter, releases nothing twice.
void FreeMeter(PVEK_MP3 mp3) {
    if (mp3->hMixer) mixerClose((HMIXER)mp3->hMixer);
    if (mp3->pMixerControls) vekFree(mp3->pMixerControls);
    if (mp3->pMeterControl) vekFree(mp3->pMeterControl);
    mp3->hMixer = NULL;
    mp3->pMixerControls = NULL;
    mp3->pMeterControl = NULL;
}

// Opens the mixer that belongs to the wave output, with mixer notifications sent to hWnd. It then
// looks up the speaker destination line and asks for that line's peak-meter control. Every
// resource goes into mp3 as soon as it exists, so after any false return the caller's FreeMeter
// releases whatever was obtained.
bool FindMeter(PVEK_MP3 mp3) {
    HMIXER mixer = NULL;
    if (mixerOpen(&mixer, (UINT)(UINT_PTR)mp3->hWaveOut, (DWORD_PTR)mp3->hWnd, 0,
                  MIXER_OBJECTF_HWAVEOUT | CALLBACK_WINDOW) != MMSYSERR_NOERROR)
        return false;
    mp3->hMixer = mixer;
    auto* controls = static_cast<LPMIXERLINECONTROLS>(vekAlloc(sizeof(MIXERLINECONTROLS)));
    auto* meter = static_cast<LPMIXERCONTROL>(vekAlloc(sizeof(MIXERCONTROL)));
    // Both pointers are stored before the null check, so an allocation that succeeded is still
    // freed when the other one failed.
    mp3->pMixerControls = controls;
    mp3->pMeterControl = meter;
    if (!controls || !meter) return false;
    MIXERLINE line = {};
    line.cbStruct = sizeof(line);
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    if (mixerGetLineInfo((HMIXEROBJ)mixer, &line,
                         MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
        return false;
    controls->cbStruct = sizeof(*controls);
    controls->dwLineID = line.dwLineID;
    controls->dwControlType = MIXERCONTROL_CONTROLTYPE_PEAKMETER;
    controls->cControls = 1;
    controls->cbmxctrl = sizeof(MIXERCONTROL);
    controls->pamxctrl = meter;
    return mixerGetLineControls((HMIXEROBJ)mixer, controls,
                                MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
           MMSYSERR_NOERROR;
}

} // namespace

// Needs a window and an open wave output. Any earlier meter is closed first, so calling this again
// does not leak the previous mixer or timer. On failure everything is released and no timer stays
// behind.
BOOL vekMP3PeakInit(PVEK_MP3 pMP3, UINT_PTR uTimerID, UINT nPeriod) {
    if (!pMP3 || !pMP3->hWnd || !pMP3->hWaveOut) return FALSE;
    vekMP3PeakClose(pMP3);
    if (!FindMeter(pMP3) || !SetTimer(pMP3->hWnd, uTimerID, nPeriod, PeakTick)) {
        FreeMeter(pMP3);
        return FALSE;
    }
    pMP3->uPeakTimer = uTimerID;
    // The window's user data is overwritten with pMP3; PeakTick depends on this value.
    SetWindowLongPtr(pMP3->hWnd, GWLP_USERDATA, (LONG_PTR)pMP3);
    return TRUE;
}

// A mixer handle exists only after a successful init, because every failing path frees it. The
// timer is therefore killed only when one was set.
void vekMP3PeakClose(PVEK_MP3 pMP3) {
    if (!pMP3) return;
    if (pMP3->hMixer && pMP3->hWnd) KillTimer(pMP3->hWnd, pMP3->uPeakTimer);
    FreeMeter(pMP3);
    pMP3->uPeakTimer = 0;
}
