// A RIFF WAVE sound held whole in memory: what PlaySound plays, read from a file or from an image
// the caller holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <mmsystem.h>

namespace platform::audio {

struct WaveSound {
    std::vector<uint8_t> format; // the "fmt " chunk, at least a whole WAVEFORMATEX
    std::vector<uint8_t> data;   // the samples of the "data" chunk

    const WAVEFORMATEX* waveFormat() const { return reinterpret_cast<const WAVEFORMATEX*>(format.data()); }
};

// Reads the "fmt " and "data" chunks of a RIFF WAVE image of `size` bytes. A data chunk that
// claims more than the image holds keeps what is there. False when it is not such an image.
bool parseWaveImage(const uint8_t* image, size_t size, WaveSound* sound);

// The same for an image in memory of which only the start is known: its size is taken from its
// RIFF header. False when the start is not a RIFF WAVE header.
bool parseWaveMemory(const void* image, WaveSound* sound);

// The same for a file (its path resolved as every path the layer is given).
bool loadWaveFile(const char* path, WaveSound* sound);

} // namespace platform::audio
