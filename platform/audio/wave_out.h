// What the wave output shares with the rest of the layer's audio: the mixer reads its peaks and
// tests wait for its playing thread.
#pragma once

#include <cstdint>

#include <mmsystem.h>

namespace platform::audio {

// The loudest sample now being heard on the 16-bit scale, over every open output: channel 0 left
// (or mono), 1 right. 0 when nothing plays.
int32_t outputPeak(int channel);

bool isOpenOutput(HWAVEOUT out);

// Blocks until the output's playing thread has done everything due at the current time and waits
// for the clock or for the caller. False for a bad handle.
bool waveOutSettle(HWAVEOUT out);
// The same for an input's recording thread.
bool waveInSettle(HWAVEIN in);

} // namespace platform::audio
