// Texts for the multimedia result codes, as waveOutGetErrorText hands them to users.
#include <mmsystem.h>

#include <cstdio>

namespace {

// Pairs one result code with the text shown for it.
struct ErrorText {
    MMRESULT code;
    const char* text;
};

// Searched front to back by copyText. A code not listed here gets MMSYSERR_BADERRNUM and an empty
// text.
const ErrorText kTexts[] = {
    {MMSYSERR_NOERROR, "The command completed without error."},
    {MMSYSERR_ERROR, "An unexpected error occurred in the sound system."},
    {MMSYSERR_BADDEVICEID, "There is no sound device with this number."},
    {MMSYSERR_NOTENABLED, "The sound driver is not enabled."},
    {MMSYSERR_ALLOCATED, "The sound device is in use by another program. Try again when it is free."},
    {MMSYSERR_INVALHANDLE, "The sound device handle is not valid."},
    {MMSYSERR_NODRIVER, "No sound device is installed or it cannot be reached."},
    {MMSYSERR_NOMEM, "There is not enough memory for the sound device."},
    {MMSYSERR_NOTSUPPORTED, "The sound device does not support this function."},
    {MMSYSERR_BADERRNUM, "The error number is not known to the sound system."},
    {MMSYSERR_INVALFLAG, "A flag passed to the sound device is not valid."},
    {MMSYSERR_INVALPARAM, "A parameter passed to the sound device is not valid."},
    {MMSYSERR_HANDLEBUSY, "The sound device is busy with another request from this program."},
    {WAVERR_BADFORMAT, "The sound device cannot play or record this wave format."},
    {WAVERR_STILLPLAYING, "The sound device is still playing or recording a buffer."},
    {WAVERR_UNPREPARED, "The wave buffer has not been prepared."},
    {WAVERR_SYNC, "The sound device cannot be opened without WAVE_ALLOWSYNC."},
};

MMRESULT copyText(MMRESULT error, LPSTR text, UINT size) {
    // This check comes first, so text[0] below is written only into a buffer of at least one byte.
    if (!text || size == 0) return MMSYSERR_INVALPARAM;
    for (const ErrorText& entry : kTexts) {
        if (entry.code != error) continue;
        // snprintf cuts the text to size-1 characters and always terminates it. With size 10 the
        // caller gets the first 9 characters and still MMSYSERR_NOERROR.
        snprintf(text, size, "%s", entry.text);
        return MMSYSERR_NOERROR;
    }
    // An unknown code leaves an empty string, not whatever the buffer held before.
    text[0] = '\0';
    return MMSYSERR_BADERRNUM;
}

} // namespace

// Output and input share one table, so each also answers the other direction's codes.
MMRESULT WINAPI waveOutGetErrorText(MMRESULT error, LPSTR text, UINT size) {
    return copyText(error, text, size);
}

MMRESULT WINAPI waveInGetErrorText(MMRESULT error, LPSTR text, UINT size) {
    return copyText(error, text, size);
}
