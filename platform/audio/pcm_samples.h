// Work on the PCM samples the wave devices move: checking formats, applying a volume, measuring
// the loudest sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include <mmsystem.h>

namespace platform::audio {

// Whether the layer plays and records the format: PCM, 1 or 2 channels, 8, 16, 24 or 32 bits,
// 1000 to 192000 frames a second, and block size and byte rate that agree with those.
bool formatSupported(const WAVEFORMATEX* format);

// Scales every sample of `frames` frames by the volume word (left in the low 16 bits, right in
// the high ones, 0xFFFF leaving a sample as it is). Mono follows the left volume.
void applyVolume(void* data, uint32_t frames, const WAVEFORMATEX& format, DWORD volume);

// The loudest sample of the frames on the 16-bit scale (0 to 32767 or 32768), per channel:
// peaks[0] left (or mono), peaks[1] right (the left peak again for mono).
void measurePeaks(const void* data, uint32_t frames, const WAVEFORMATEX& format, int32_t peaks[2]);

} // namespace platform::audio
