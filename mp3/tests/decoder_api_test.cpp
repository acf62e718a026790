// The decoder's interface: header parsing, the output options, frame-level results and the
// independence of decoder objects.
#include <gtest/gtest.h>
#include <vektest_support.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "layer3_huffman.h"
#include "mpeg_decoder.h"

namespace {

using namespace vek::mp3;
namespace fs = std::filesystem;

// Test streams are read from the directory fixed at build time.
const fs::path kDataDir = MP3_TESTDATA_DIR;

std::vector<uint8_t> ReadFile(const char* name)
{
    std::ifstream in(kDataDir / name, std::ios::binary);
    // A file that cannot be opened gives an empty vector instead of an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Invalid cases give only what and valid; the other fields keep their 0 defaults and are never
// checked.
struct HeaderCase {
    const char* what;
    uint8_t bytes[4];
    bool valid;
    int layer = 0, sampleRate = 0, bitrate = 0, samplesPerFrame = 0, channels = 0, frameSize = 0;
};

const HeaderCase kHeaders[] = {
    {"MPEG-1 Layer III 128k 44.1 kHz joint", {0xFF, 0xFB, 0x90, 0x64}, true, 3, 44100, 128000, 1152, 2, 417},
    {"same with padding", {0xFF, 0xFB, 0x92, 0x64}, true, 3, 44100, 128000, 1152, 2, 418},
    {"MPEG-1 Layer III 320k 48 kHz stereo", {0xFF, 0xFB, 0xE4, 0x00}, true, 3, 48000, 320000, 1152, 2, 960},
    {"MPEG-1 Layer II 256k 48 kHz", {0xFF, 0xFD, 0xC4, 0x04}, true, 2, 48000, 256000, 1152, 2, 768},
    {"MPEG-1 Layer II 192k 44.1 kHz padded", {0xFF, 0xFD, 0xA2, 0x00}, true, 2, 44100, 192000, 1152, 2, 627},
    {"MPEG-1 Layer I 448k 44.1 kHz", {0xFF, 0xFF, 0xE0, 0x00}, true, 1, 44100, 448000, 384, 2, 484},
    {"Layer I padding adds a 4-byte slot", {0xFF, 0xFF, 0xE2, 0x00}, true, 1, 44100, 448000, 384, 2, 488},
    {"Layer I 32k 32 kHz mono with CRC", {0xFF, 0xFE, 0x18, 0xC0}, true, 1, 32000, 32000, 384, 1, 48},
    {"MPEG-2 Layer III 32k 22.05 kHz mono", {0xFF, 0xF3, 0x40, 0xC0}, true, 3, 22050, 32000, 576, 1, 104},
    {"MPEG-2 Layer II 128k 24 kHz", {0xFF, 0xF5, 0xC4, 0x00}, true, 2, 24000, 128000, 1152, 2, 768},
    {"extended sync Layer III 64k 11.025 kHz", {0xFF, 0xE3, 0x80, 0xC0}, true, 3, 11025, 64000, 576, 1, 417},
    {"extended sync Layer III 8k 8 kHz", {0xFF, 0xE3, 0x18, 0xC0}, true, 3, 8000, 8000, 576, 1, 72},
    {"extended sync 12 kHz", {0xFF, 0xE3, 0x84, 0x00}, true, 3, 12000, 64000, 576, 2, 384},
    {"free format", {0xFF, 0xFB, 0x00, 0x00}, true, 3, 44100, 0, 1152, 2, 0},
    {"bit-rate index 15", {0xFF, 0xFB, 0xF0, 0x00}, false},
    {"sampling index 3", {0xFF, 0xFB, 0x9C, 0x00}, false},
    {"reserved layer", {0xFF, 0xF9, 0x90, 0x00}, false},
    {"extended sync with the MPEG-1 version bit", {0xFF, 0xEB, 0x90, 0x00}, false},
    {"no sync in the first byte", {0xFE, 0xFB, 0x90, 0x00}, false},
    {"too few sync bits", {0xFF, 0xCB, 0x90, 0x00}, false},
};

class HeaderParsing : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderParsing, FieldsRatesAndSizes)
{
    const HeaderCase& c = GetParam();
    FrameHeader h;
    // Invalid headers stop here, so only their rejection is checked.
    ASSERT_EQ(ParseFrameHeader(c.bytes, &h), c.valid) << c.what;
    if (!c.valid) return;
    EXPECT_EQ(HeaderLayerNumber(h), c.layer) << c.what;
    EXPECT_EQ(HeaderSampleRate(h), c.sampleRate) << c.what;
    EXPECT_EQ(HeaderBitrate(h), c.bitrate) << c.what;
    EXPECT_EQ(HeaderSamplesPerFrame(h), c.samplesPerFrame) << c.what;
    EXPECT_EQ(HeaderChannels(h), c.channels) << c.what;
    EXPECT_EQ(HeaderFrameSize(h), c.frameSize) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, HeaderParsing, ::testing::ValuesIn(kHeaders),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) {
                             // Each case is named after its description.
                             return vektest::testName(info.param.what);
                         });

TEST(HeaderParsing, RecordHoldsTheCodedFields)
{
    // 0xFFE2: extended sync, version bit 0, layer code 1 (Layer III), a CRC word follows.
    const uint8_t bytes[4] = {0xFF, 0xE2, 0x8B, 0x5E};
    FrameHeader h;
    ASSERT_TRUE(ParseFrameHeader(bytes, &h));
    EXPECT_EQ(h.sync, 2);
    EXPECT_EQ(h.version, 0);
    EXPECT_EQ(h.layer, 1);
    EXPECT_EQ(h.protection, 0);
    EXPECT_EQ(h.bitrateIndex, 8);
    EXPECT_EQ(h.samplingIndex, 2);
    EXPECT_EQ(h.padding, 1);
    EXPECT_EQ(h.privateBit, 1);
    EXPECT_EQ(h.mode, 1);
    EXPECT_EQ(h.modeExtension, 1);
    EXPECT_EQ(h.copyright, 1);
    EXPECT_EQ(h.original, 1);
    EXPECT_EQ(h.emphasis, 2);
}

// A free-format header has no size of its own: 0 is returned until the caller supplies one. With
// 600 supplied, the padding bit adds one byte, giving 601.
TEST(HeaderParsing, FreeFormatSizeComesFromTheCaller)
{
    FrameHeader h;
    const uint8_t padded[4] = {0xFF, 0xFB, 0x02, 0x00};
    ASSERT_TRUE(ParseFrameHeader(padded, &h));
    EXPECT_EQ(HeaderFrameSize(h), 0);
    EXPECT_EQ(HeaderFrameSize(h, 600), 601);
}

TEST(FreeFormat, MeasuredFromTheStream)
{
    const std::vector<uint8_t> data = ReadFile("l2-nonstandard-free_format.bit");
    ASSERT_GE(data.size(), 4u);
    FrameHeader h;
    ASSERT_TRUE(ParseFrameHeader(data.data(), &h));
    // The measured size is then confirmed by stepping ten frames with it and finding a valid
    // header at every step, padded frames included.
    const int size = MeasureFreeFormatSize(data.data(), data.size());
    ASSERT_GT(size, 0);
    // Frames of that size follow one another.
    size_t pos = 0;
    for (int i = 0; i < 10; ++i) {
        FrameHeader next;
        ASSERT_TRUE(ParseFrameHeader(&data[pos], &next)) << "frame " << i;
        pos += size_t(HeaderFrameSize(next, size));
    }
}

TEST(FreeFormat, NotMeasuredForCodedBitRates)
{
    const std::vector<uint8_t> data = ReadFile("l3-compl.bit");
    // A stream with a coded bit rate gives 0, meaning there was nothing to measure.
    EXPECT_EQ(MeasureFreeFormatSize(data.data(), data.size()), 0);
}

// EXPECT rather than ASSERT, because ASSERT cannot return a value. A bad header records a failure
// and yields the zeroed record.
FrameHeader Header(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    const uint8_t bytes[4] = {b0, b1, b2, b3};
    FrameHeader h{};
    EXPECT_TRUE(ParseFrameHeader(bytes, &h));
    return h;
}

struct OutputCase {
    const char* what;
    uint8_t header[4];
    int reduction, conversion;
    OutputDescription expected;
};

// frameBytes is channels × samples × bytes per sample. As coded: 2 × 1152 × 2 = 4608. Half rate
// halves samples and rate: 2304. Quarter rate, mono, 8-bit: 1 × 288 × 1 = 288. Left only: 1152 × 2
// = 2304.
const OutputCase kOutputs[] = {
    {"as coded", {0xFF, 0xFB, 0x90, 0x64}, kRateFull, kChannelsAsCoded, {2, 1152, 44100, 16, 4608}},
    {"half rate", {0xFF, 0xFB, 0x90, 0x64}, kRateHalf, kChannelsAsCoded, {2, 576, 22050, 16, 2304}},
    {"quarter rate mono mix 8-bit", {0xFF, 0xFB, 0x90, 0x64}, kRateQuarter, kMonoMix | kEightBit, {1, 288, 11025, 8, 288}},
    {"left channel", {0xFF, 0xFB, 0x90, 0x64}, kRateFull, kLeftOnly, {1, 1152, 44100, 16, 2304}},
    {"lower rate mono", {0xFF, 0xF3, 0x40, 0xC0}, kRateFull, kChannelsAsCoded, {1, 576, 22050, 16, 1152}},
    {"Layer I", {0xFF, 0xFF, 0xE0, 0x00}, kRateFull, kChannelsAsCoded, {2, 384, 44100, 16, 1536}},
};

class OutputOptions : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputOptions, Describe)
{
    const OutputCase& c = GetParam();
    MpegDecoder d;
    const uint8_t* b = c.header;
    // Each case is started with a frequency limit of 24000.
    ASSERT_TRUE(d.Start(Header(b[0], b[1], b[2], b[3]), 0, c.reduction, c.conversion, 24000));
    const OutputDescription o = d.Output();
    EXPECT_EQ(o.channels, c.expected.channels) << c.what;
    EXPECT_EQ(o.samplesPerFrame, c.expected.samplesPerFrame) << c.what;
    EXPECT_EQ(o.sampleRate, c.expected.sampleRate) << c.what;
    EXPECT_EQ(o.bitsPerSample, c.expected.bitsPerSample) << c.what;
    EXPECT_EQ(o.frameBytes, c.expected.frameBytes) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, OutputOptions, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                             return vektest::testName(info.param.what);
                         });

TEST(StartOptions, RejectsWhatCannotBeDecoded)
{
    MpegDecoder d;
    const FrameHeader h = Header(0xFF, 0xFB, 0x90, 0x64);
    EXPECT_FALSE(d.Start(h, 0, 3, kChannelsAsCoded, 24000)) << "rate reduction 3";
    EXPECT_FALSE(d.Start(h, 0, kRateFull, 16, 24000)) << "unknown conversion bit";
    EXPECT_FALSE(d.Start(h, 0, kRateFull, kChannelsAsCoded, 999)) << "limit below 1000 Hz";
    EXPECT_FALSE(d.Start(Header(0xFF, 0xFB, 0x00, 0x00), 0)) << "free format without a size";
    FrameHeader broken = h;
    broken.samplingIndex = 3;
    EXPECT_FALSE(d.Start(broken, 0)) << "reserved sampling index";
    // The same decoder still starts after all the rejected calls, so a failed Start leaves it
    // usable.
    EXPECT_TRUE(d.Start(h, 0));
}

// Decodes a whole file frame by frame with the given options; returns the PCM bytes.
std::vector<uint8_t> DecodeFile(MpegDecoder& d, const std::vector<uint8_t>& data, int reduction,
                                int conversion, int limit = kDefaultFrequencyLimit)
{
    FrameHeader h;
    size_t pos = 0;
    while (pos + 4 <= data.size() && !ParseFrameHeader(&data[pos], &h)) ++pos;
    std::vector<uint8_t> out;
    // Reset comes before Start, so a reused decoder does not carry state from the previous file
    // into this one.
    d.Reset();
    if (!d.Start(h, 0, reduction, conversion, limit)) return out;
    uint8_t pcm[kMaxFrameBytes];
    while (pos < data.size()) {
        const DecodeResult r = d.DecodeFrame(&data[pos], data.size() - pos, pcm, sizeof pcm);
        // The first kNeedMore ends decoding, so an incomplete last frame adds nothing.
        if (r.status == DecodeStatus::kNeedMore) break;
        pos += r.bytesConsumed;
        // Skipped frames write 0 bytes, so only decoded PCM is gathered.
        out.insert(out.end(), pcm, pcm + r.bytesWritten);
    }
    return out;
}

int16_t Sample(const std::vector<uint8_t>& pcm, size_t index)
{
    // 16-bit little-endian sample; for example, bytes 0x34 then 0x12 give 0x1234.
    return static_cast<int16_t>(pcm[2 * index] | pcm[2 * index + 1] << 8);
}

TEST(FrameResults, NothingBeforeStart)
{
    MpegDecoder d;
    const std::vector<uint8_t> data = ReadFile("l3-compl.bit");
    uint8_t pcm[kMaxFrameBytes];
    // Before Start nothing is consumed, so the caller can retry with the same data.
    const DecodeResult r = d.DecodeFrame(data.data(), data.size(), pcm, sizeof pcm);
    EXPECT_EQ(r.status, DecodeStatus::kNotStarted);
    EXPECT_EQ(r.bytesConsumed, 0u);
}

TEST(FrameResults, IncompleteFrameNeedsMoreAndConsumesNothing)
{
    const std::vector<uint8_t> data = ReadFile("l3-compl.bit");
    FrameHeader h;
    ASSERT_TRUE(ParseFrameHeader(data.data(), &h));
    MpegDecoder d;
    ASSERT_TRUE(d.Start(h, 0));
    uint8_t pcm[kMaxFrameBytes];
    // Sizes 0, 3 (shorter than a header) and one byte short of the frame all give kNeedMore
    // without consuming anything. The caller can therefore add data and call again from the same
    // position.
    for (size_t size : {size_t(0), size_t(3), size_t(HeaderFrameSize(h) - 1)}) {
        const DecodeResult r = d.DecodeFrame(data.data(), size, pcm, sizeof pcm);
        EXPECT_EQ(r.status, DecodeStatus::kNeedMore) << size;
        EXPECT_EQ(r.bytesConsumed, 0u) << size;
    }
}

TEST(FrameResults, JunkBeforeAFrameIsSkippedUpToIt)
{
    const std::vector<uint8_t> stream = ReadFile("l2-fl13.bit");
    FrameHeader h;
    ASSERT_TRUE(ParseFrameHeader(stream.data(), &h));
    std::vector<uint8_t> data = {0x00, 0xFF, 0x12, 0xFF, 0xFF, 0x07, 0x55};
    data.insert(data.end(), stream.begin(), stream.end());
    MpegDecoder d;
    ASSERT_TRUE(d.Start(h, 0));
    uint8_t pcm[kMaxFrameBytes];
    size_t pos = 0;
    DecodeResult r{};
    // The junk must be passed over in kSkipped steps that each make progress and land exactly on
    // the frame. Eight calls are enough for seven bytes.
    for (int i = 0; i < 8 && pos < 7; ++i) {
        r = d.DecodeFrame(&data[pos], data.size() - pos, pcm, sizeof pcm);
        ASSERT_EQ(r.status, DecodeStatus::kSkipped);
        ASSERT_GT(r.bytesConsumed, 0u);
        pos += r.bytesConsumed;
    }
    EXPECT_EQ(pos, 7u);
    r = d.DecodeFrame(&data[pos], data.size() - pos, pcm, sizeof pcm);
    EXPECT_EQ(r.status, DecodeStatus::kDecoded);
    // After the junk, the real frame decodes to a full frame of PCM.
    EXPECT_EQ(r.bytesWritten, size_t(d.Output().frameBytes));
}

TEST(FrameResults, InformationFrameIsReadAndSkipped)
{
    const std::vector<uint8_t> data = ReadFile("l3-nonstandard-sin1k0db_lame_vbrtag.bit");
    InfoTag tag{};
    ASSERT_TRUE(ReadInfoTag(data.data(), data.size(), &tag));
    EXPECT_GT(tag.frames, 0);
    // The tag records 576 samples each of encoder delay and padding.
    EXPECT_EQ(tag.encoderDelay, 576);
    EXPECT_EQ(tag.encoderPadding, 576);
    FrameHeader h;
    ASSERT_TRUE(ParseFrameHeader(data.data(), &h));
    MpegDecoder d;
    ASSERT_TRUE(d.Start(h, 0));
    uint8_t pcm[kMaxFrameBytes];
    const DecodeResult r = d.DecodeFrame(data.data(), data.size(), pcm, sizeof pcm);
    EXPECT_EQ(r.status, DecodeStatus::kSkipped);
    // The tag frame is consumed whole and writes nothing, so it adds no silence to the output.
    EXPECT_EQ(r.bytesConsumed, size_t(HeaderFrameSize(h)));
    EXPECT_EQ(r.bytesWritten, 0u);
}

TEST(FrameResults, FrameWithoutItsReservoirLastsItsTime)
{
    // The first two frames of this stream take main data from bytes before it.
    const std::vector<uint8_t> data = ReadFile("l3-sin1k0db.bit");
    // A frame starts at byte 215, as the assertion below checks.
    size_t pos = 215;
    FrameHeader h;
    ASSERT_TRUE(ParseFrameHeader(&data[pos], &h));
    MpegDecoder d;
    ASSERT_TRUE(d.Start(h, 0));
    uint8_t pcm[kMaxFrameBytes];
    // Frames marked incomplete still write a full frame of PCM, so playback keeps its timing.
    for (bool incomplete : {true, true, false}) {
        const DecodeResult r = d.DecodeFrame(&data[pos], data.size() - pos, pcm, sizeof pcm);
        EXPECT_EQ(r.status, DecodeStatus::kDecoded);
        EXPECT_EQ(r.incomplete, incomplete) << "frame at " << pos;
        EXPECT_EQ(r.bytesWritten, size_t(d.Output().frameBytes));
        pos += r.bytesConsumed;
    }
}

TEST(FrameResults, BrokenFrameLastsItsTimeAsSilence)
{
    std::vector<uint8_t> data = ReadFile("l3-compl.bit");  // mono: 17 bytes of side information
    FrameHeader h;
    ASSERT_TRUE(ParseFrameHeader(data.data(), &h));
    // big_values of the first granule (side information bits 30-38) beyond the 288 pairs a
    // granule holds: no encoder writes that.
    const size_t side = 4 + (h.protection ? 0 : 2);
    for (int bit = 30; bit <= 38; ++bit)
        data[side + bit / 8] |= uint8_t(0x80 >> (bit % 8));
    MpegDecoder d;
    ASSERT_TRUE(d.Start(h, 0));
    uint8_t pcm[kMaxFrameBytes];
    // Filled beforehand with a non-zero value, so the all-zero check proves that silence was
    // written rather than left over.
    std::memset(pcm, 0x55, sizeof pcm);
    const DecodeResult r = d.DecodeFrame(data.data(), data.size(), pcm, sizeof pcm);
    EXPECT_EQ(r.status, DecodeStatus::kDecoded);
    EXPECT_TRUE(r.incomplete);
    EXPECT_EQ(r.bytesConsumed, size_t(HeaderFrameSize(h)));
    ASSERT_EQ(r.bytesWritten, size_t(d.Output().frameBytes));
    EXPECT_TRUE(std::all_of(pcm, pcm + r.bytesWritten, [](uint8_t b) { return b == 0; }));
}

TEST(FrameResults, TagThatDoesNotFitItsFrameIsAudio)
{
    const std::vector<uint8_t> data = ReadFile("l3-nonstandard-vbrtag-oob-read.bit");
    // With nullptr as the record, the rejection must come before anything is written to it.
    EXPECT_FALSE(ReadInfoTag(data.data(), data.size(), nullptr));
}

// The requantisation powers are made while compiling; they must be the very floats the C
// library's pow() gives, or the PCM would change with the compiler.
TEST(Tables, PowersOfHuffmanValuesAreThoseOfTheLibrary)
{
    using detail::HuffmanValuePower, detail::kMaxHuffmanValue;
    // Both signs are covered, and the comparison requires the exact float rather than a close one.
    for (int v = -kMaxHuffmanValue; v <= kMaxHuffmanValue; ++v) {
        const float expected = static_cast<float>(std::pow(double(std::abs(v)), 4.0 / 3.0));
        ASSERT_EQ(HuffmanValuePower(v), v < 0 ? -expected : expected) << v;
    }
}

TEST(Decoders, SeveralAtOnceKeepTheirOwnState)
{
    const std::vector<uint8_t> a = ReadFile("l3-test46.bit");
    const std::vector<uint8_t> b = ReadFile("l3-compl.bit");
    MpegDecoder alone;
    // The reference output comes from one decoder used for each file in turn; DecodeFile resets it
    // between files.
    const std::vector<uint8_t> expectA = DecodeFile(alone, a, kRateFull, kChannelsAsCoded);
    const std::vector<uint8_t> expectB = DecodeFile(alone, b, kRateFull, kChannelsAsCoded);

    MpegDecoder da, db;
    FrameHeader ha, hb;
    ASSERT_TRUE(ParseFrameHeader(a.data(), &ha));
    ASSERT_TRUE(ParseFrameHeader(b.data(), &hb));
    ASSERT_TRUE(da.Start(ha, 0));
    ASSERT_TRUE(db.Start(hb, 0));
    std::vector<uint8_t> gotA, gotB;
    size_t pa = 0, pb = 0;
    uint8_t pcm[kMaxFrameBytes];
    // Alternate between the two streams frame by frame.
    while (pa < a.size() || pb < b.size()) {
        if (pa < a.size()) {
            const DecodeResult r = da.DecodeFrame(&a[pa], a.size() - pa, pcm, sizeof pcm);
            // kNeedMore ends that stream by moving its position to the end.
            pa = r.status == DecodeStatus::kNeedMore ? a.size() : pa + r.bytesConsumed;
            gotA.insert(gotA.end(), pcm, pcm + r.bytesWritten);
        }
        if (pb < b.size()) {
            const DecodeResult r = db.DecodeFrame(&b[pb], b.size() - pb, pcm, sizeof pcm);
            pb = r.status == DecodeStatus::kNeedMore ? b.size() : pb + r.bytesConsumed;
            gotB.insert(gotB.end(), pcm, pcm + r.bytesWritten);
        }
    }
    EXPECT_EQ(gotA, expectA);
    EXPECT_EQ(gotB, expectB);
}

TEST(Decoders, ResetForgetsThePreviousStream)
{
    const std::vector<uint8_t> data = ReadFile("l3-si_block.bit");
    MpegDecoder d;
    const std::vector<uint8_t> first = DecodeFile(d, data, kRateFull, kChannelsAsCoded);
    const std::vector<uint8_t> again = DecodeFile(d, data, kRateFull, kChannelsAsCoded);
    ASSERT_FALSE(first.empty());
    // The second pass must match the first, so Reset has to clear everything the first file left
    // behind.
    EXPECT_EQ(first, again);
}

TEST(Conversions, ChannelsAndSampleWidth)
{
    const std::vector<uint8_t> data = ReadFile("l3-test46.bit");  // stereo
    MpegDecoder d;
    const std::vector<uint8_t> stereo = DecodeFile(d, data, kRateFull, kChannelsAsCoded);
    const std::vector<uint8_t> left = DecodeFile(d, data, kRateFull, kLeftOnly);
    const std::vector<uint8_t> right = DecodeFile(d, data, kRateFull, kRightOnly);
    const std::vector<uint8_t> mix = DecodeFile(d, data, kRateFull, kMonoMix);
    const std::vector<uint8_t> eight = DecodeFile(d, data, kRateFull, kChannelsAsCoded | kEightBit);
    // Stereo 16-bit takes 4 bytes per sample pair; every other variant takes 2.
    const size_t frames = stereo.size() / 4;
    ASSERT_GT(frames, 0u);
    ASSERT_EQ(left.size(), frames * 2);
    ASSERT_EQ(right.size(), frames * 2);
    ASSERT_EQ(mix.size(), frames * 2);
    ASSERT_EQ(eight.size(), frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const int l = Sample(stereo, 2 * i), r = Sample(stereo, 2 * i + 1);
        ASSERT_EQ(Sample(left, i), l) << i;
        ASSERT_EQ(Sample(right, i), r) << i;
        // The mix must equal the average of left and right within 1.
        ASSERT_LE(std::abs(Sample(mix, i) - (l + r) / 2), 1) << i;
        // 8-bit output is unsigned: the high byte plus 128, within 1. For example, 0x1234 gives
        // 0x12 + 128 = 146, and -256 gives -1 + 128 = 127.
        ASSERT_LE(std::abs(int(eight[2 * i]) - ((l >> 8) + 128)), 1) << i;
        ASSERT_LE(std::abs(int(eight[2 * i + 1]) - ((r >> 8) + 128)), 1) << i;
    }
}

double Energy(const std::vector<uint8_t>& pcm)
{
    double e = 0.0;
    // Sum of squared 16-bit samples; it is meant only for 16-bit PCM.
    for (size_t i = 0; i < pcm.size() / 2; ++i) e += double(Sample(pcm, i)) * Sample(pcm, i);
    return e;
}

TEST(Conversions, HalfRateKeepsTheLowBand)
{
    // A 1 kHz tone: at half rate it is every other sample of the full-rate output.
    const std::vector<uint8_t> data = ReadFile("l3-sin1k0db.bit");
    MpegDecoder d;
    const std::vector<uint8_t> full = DecodeFile(d, data, kRateFull, kLeftOnly);
    const std::vector<uint8_t> half = DecodeFile(d, data, kRateHalf, kLeftOnly);
    // Half rate yields exactly half the bytes for the same frames.
    ASSERT_EQ(half.size() * 2, full.size());
    double noise = 0.0;
    for (size_t i = 0; i < half.size() / 2; ++i) {
        const double diff = Sample(half, i) - Sample(full, 2 * i);
        noise += diff * diff;
    }
    // The difference from every other full-rate sample must stay below 1e-4 of the signal's
    // energy.
    EXPECT_LT(noise, Energy(half) * 1e-4);
}

TEST(Conversions, FrequencyLimitDropsTheUpperBands)
{
    const std::vector<uint8_t> data = ReadFile("M2L3_noise.bit");
    MpegDecoder d;
    const std::vector<uint8_t> full = DecodeFile(d, data, kRateFull, kChannelsAsCoded);
    // A 2000 Hz limit keeps the length the same but must remove more than half of the noise's
    // energy.
    const std::vector<uint8_t> low = DecodeFile(d, data, kRateFull, kChannelsAsCoded, 2000);
    ASSERT_EQ(low.size(), full.size());
    EXPECT_LT(Energy(low), Energy(full) * 0.5);
}

}  // namespace
