// Test hooks that wait until a wave device has done all that is due at the current time.
#include "vektest.h"

#include "audio/wave_out.h"

BOOL VekTestWaveOutSettle(HWAVEOUT out) {
    return platform::audio::waveOutSettle(out) ? TRUE : FALSE;
}

BOOL VekTestWaveInSettle(HWAVEIN in) {
    return platform::audio::waveInSettle(in) ? TRUE : FALSE;
}
