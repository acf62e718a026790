// Working state of one decoder, shared by the layer decoders and the decoder object.
#pragma once

#include <cstdint>

#include "mpeg_decoder.h"
#include "synthesis.h"

namespace vek::mp3::detail {

// What the layer decoders need to know about the frame at hand.
struct FrameInfo {
    FrameHeader header;
    int layer;     // 1, 2 or 3
    bool mpeg1;    // MPEG-1 rates (else the lower rates)
    int rateIndex; // 0..8: 44.1, 48, 32 kHz, then 22.05, 24, 16, then 11.025, 12, 8
    int channels;
    int bitrate; // bits per second (measured for free format)
    int sampleRate;
    int frameBytes;
    int sblimit; // sub-bands decoded (frequency limit)
};

// Sub-band samples of one frame: [channel][time][sub-band].
struct SubbandSamples {
    alignas(16) float s[2][36][32];
};

// Layers I and II: read the frame's audio data (after header and CRC) into sub-band samples.
// Returns the number of time slots (12 or 36), or -1 when the frame's allocation needs more bits
// than it holds (a broken frame).
int DecodeLayer1(const FrameInfo& f, const uint8_t* data, size_t size, SubbandSamples* out);
int DecodeLayer2(const FrameInfo& f, const uint8_t* data, size_t size, SubbandSamples* out);

// Layer III keeps the bit reservoir and the overlap between frames.
class Layer3 {
public:
    Layer3();
    ~Layer3();
    void Reset();
    // Decodes the frame's granules into sub-band samples (18 slots per granule). Returns the
    // number of time slots (18 or 36), or -1 for a broken frame (the caller then starts afresh,
    // as after a loss of sync). When the reservoir does not hold the frame's data the frame
    // still gives its slots, without coded values, and *incomplete is set.
    int Decode(const FrameInfo& f, const uint8_t* data, size_t size, SubbandSamples* out,
               bool* incomplete = nullptr);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace vek::mp3::detail
