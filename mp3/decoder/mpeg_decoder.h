// MPEG audio decoder: Layers I, II and III at the MPEG-1 rates, the lower MPEG-2 rates and the
// still lower rates behind the extended 0xFFE sync. Pure C++; every piece of working state lives
// in one MpegDecoder object, so several streams can be decoded at the same time.
//
// Use: Reset() before a new stream, Start() with the stream's first header and frame size, then
// DecodeFrame() once per frame. Output() describes the PCM that DecodeFrame() writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vek::mp3 {

// The thirteen fields of a frame header, each 32-bit, in the order the library stores them.
struct FrameHeader {
    int32_t sync;          // 1 the MPEG-1/2 sync (0xFFF), 2 the extended sync (0xFFE)
    int32_t version;       // version bit: 1 MPEG-1, 0 the lower rates
    int32_t layer;         // layer code as coded: 1 Layer III, 2 Layer II, 3 Layer I
    int32_t protection;    // protection bit (0: a 16-bit CRC follows the header)
    int32_t bitrateIndex;  // 0 free format, 1..14, 15 is invalid
    int32_t samplingIndex; // 0..2, 3 is invalid
    int32_t padding;
    int32_t privateBit;
    int32_t mode; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int32_t modeExtension;
    int32_t copyright;
    int32_t original;
    int32_t emphasis;
};
static_assert(sizeof(FrameHeader) == 52);

// Parses four header bytes. Returns false for no sync, the reserved layer, the bit-rate index 15,
// the reserved sampling index or the extended sync combined with the MPEG-1 version bit.
bool ParseFrameHeader(const uint8_t bytes[4], FrameHeader* out);

int HeaderLayerNumber(const FrameHeader& h);     // 1, 2 or 3
int HeaderSampleRate(const FrameHeader& h);      // Hz
int HeaderBitrate(const FrameHeader& h);         // bits per second; 0 for free format
int HeaderSamplesPerFrame(const FrameHeader& h); // 384, 1152 or 576
int HeaderChannels(const FrameHeader& h);        // 1 or 2
int HeaderPaddingSlot(const FrameHeader& h);     // bytes the padding bit adds: 4 Layer I, else 1
// Frame size in bytes from bit rate and rate, without the padding slot; 0 for free format.
int HeaderFrameSizeNoPadding(const FrameHeader& h);
// Bytes of the whole frame: the coded size (or free-format size without padding, when given)
// plus the padding slot when the header sets it. 0 when the size is unknown.
int HeaderFrameSize(const FrameHeader& h, int freeFormatSize = 0);

// True when b holds a header of the same stream as h (same sync kind, version, layer, sampling
// index): the test used to tell a real frame start from a stray 0xFF byte.
bool SameStream(const FrameHeader& h, const FrameHeader& b);

// Measures a free-format stream: the frame size without the padding slot for the header at
// data[0], found as the distance to the next matching header, confirmed by the frames after it
// within the first `limit` bytes. 0 when no size fits.
int MeasureFreeFormatSize(const uint8_t* data, size_t size, size_t limit = 10000);

// The information frame an encoder may put first ("Xing" or "Info", or "VBRI"): it holds no audio
// and the decoder skips it. Fields are -1 when the tag does not carry them; the encoder delay and
// padding (in samples) come from the LAME extension.
struct InfoTag {
    int frames;
    int bytes;
    int encoderDelay;
    int encoderPadding;
};
// True when the whole frame at frame[0..size) is such an information frame.
bool ReadInfoTag(const uint8_t* frame, size_t size, InfoTag* out);

// Output options: rate reduction 0 full, 1 half, 2 quarter. Conversion bits 0-1 pick the channels
// (0 as coded, 1 a mono mix, 2 the left channel only, 3 the right only); adding 8 gives unsigned
// 8-bit samples instead of signed 16-bit ones. With 0, the channel count is the first frame's
// and later frames of another mode are mapped onto it; adding 4 instead writes every frame with
// its own channel count (for tools that dump raw PCM of streams that switch modes).
enum RateReduction : int { kRateFull = 0, kRateHalf = 1, kRateQuarter = 2 };
enum Conversion : int {
    kChannelsAsCoded = 0,
    kMonoMix = 1,
    kLeftOnly = 2,
    kRightOnly = 3,
    kChannelMask = 3,
    kChannelsPerFrame = 4,
    kEightBit = 8,
};
constexpr int kDefaultFrequencyLimit = 24000;
constexpr int kMinFrequencyLimit = 1000;
// The most PCM bytes one frame can produce (1152 samples, two channels, 16 bits).
constexpr size_t kMaxFrameBytes = 1152 * 2 * 2;

struct OutputDescription {
    int channels;
    int samplesPerFrame; // per channel, after rate reduction
    int sampleRate;      // after rate reduction
    int bitsPerSample;   // 16 or 8
    int frameBytes;      // PCM bytes one frame produces
};

enum class DecodeStatus {
    kDecoded,   // a frame was decoded: a frame's worth of PCM (see `incomplete`)
    kSkipped,   // bytes were skipped: no usable frame at the position, or a frame without output
    kNeedMore,  // the frame at the position runs past the end of the input; nothing consumed
    kNotStarted // Start() has not succeeded
};

struct DecodeResult {
    DecodeStatus status;
    size_t bytesConsumed; // input bytes used (at least 1 unless kNeedMore or kNotStarted)
    size_t bytesWritten;  // PCM bytes written
    int channels;         // channels of the PCM written (differs from Output() only with
                          // kChannelsPerFrame)
    bool incomplete;      // kDecoded without the frame's own audio: its Layer III data lay in
                          // bytes before the decoder's start (a cut stream, a seek), and the PCM
                          // is what the filter bank still held, fading to silence; or the frame
                          // was broken, and the PCM is silence
};

class MpegDecoder {
public:
    MpegDecoder();
    ~MpegDecoder();
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;

    // Forgets everything about the previous stream (bit reservoir, overlap, synthesis history).
    void Reset();

    // Prepares for a stream whose frames look like `first`. frameSize is the first frame's size
    // (for free format: the measured size without the padding slot; ignored otherwise).
    // Returns false for invalid options or a header that cannot be decoded.
    bool Start(const FrameHeader& first, int frameSize, int reduction = kRateFull,
               int conversion = kChannelsAsCoded, int frequencyLimit = kDefaultFrequencyLimit);

    OutputDescription Output() const;

    // Decodes the frame at in[0]; writes at most outCapacity bytes (kMaxFrameBytes is always
    // enough). Stray bytes before a frame are skipped (kSkipped). Never reads past in + inSize.
    DecodeResult DecodeFrame(const uint8_t* in, size_t inSize, uint8_t* out, size_t outCapacity);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vek::mp3
