// The decoder against the conformance and stress streams: every stream with a reference decoding
// must match it (PSNR above 96 dB, the length as stated below), every other stream, and truncated
// or damaged copies of the streams, must decode without a fault and without running away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mpeg_decoder.h"

namespace {

using namespace vek::mp3;
namespace fs = std::filesystem;

const fs::path kDataDir = MP3_TESTDATA_DIR;

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<int16_t> ReadPcm(const fs::path& path)
{
    std::vector<uint8_t> bytes = ReadFile(path);
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return pcm;
}

// Bytes taken by an ID3v2 tag at the start (none when there is no tag).
size_t Id3v2Size(const std::vector<uint8_t>& d)
{
    if (d.size() < 10 || std::memcmp(d.data(), "ID3", 3) != 0) return 0;
    size_t size = size_t(d[6] & 0x7F) << 21 | size_t(d[7] & 0x7F) << 14 |
                  size_t(d[8] & 0x7F) << 7 | size_t(d[9] & 0x7F);
    size += 10 + ((d[5] & 0x10) ? 10 : 0);
    return std::min(size, d.size());
}

// A frame's end is believable when another header, a tag or the end of the data follows.
bool FollowerFits(const std::vector<uint8_t>& d, size_t end)
{
    if (end + 4 > d.size()) return true;
    FrameHeader next;
    if (ParseFrameHeader(&d[end], &next)) return true;
    for (const char* tag : {"TAG", "APETAGEX", "ID3"})
        if (d.size() - end >= std::strlen(tag) && std::memcmp(&d[end], tag, std::strlen(tag)) == 0)
            return true;
    return false;
}

struct Decoded {
    bool started = false;
    std::vector<int16_t> pcm;
    // The PCM of the frames decoded from their own data: the ISO reference decoder discards a
    // frame whose main data lies before the start of the stream (or behind a broken frame)
    // instead of playing it out, so its decodings hold these frames only.
    std::vector<int16_t> complete;
    int framesIncomplete = 0;
    int channels = 0;
    int samplesPerFrame = 0;
    int framesDecoded = 0;
    size_t calls = 0;
    bool hasTag = false;
    InfoTag tag{};
};

// Feeds the decoder the way the library does: the first frame is searched for once (a header
// whose frame is followed by another header, a tag or the end of the data), then every call gets
// all the remaining input and reports what it used.
Decoded DecodeStream(const std::vector<uint8_t>& data, int conversion = kChannelsAsCoded)
{
    Decoded result;
    size_t pos = Id3v2Size(data);
    FrameHeader first{};
    int freeSize = 0;
    for (; pos + 4 <= data.size(); ++pos) {
        if (!ParseFrameHeader(&data[pos], &first)) continue;
        freeSize = first.bitrateIndex == 0 ? MeasureFreeFormatSize(&data[pos], data.size() - pos) : 0;
        const int size = HeaderFrameSize(first, freeSize);
        if (size <= 0) continue;
        if (FollowerFits(data, pos + size_t(size))) break;
    }
    if (pos + 4 > data.size()) return result;
    result.hasTag = ReadInfoTag(&data[pos], data.size() - pos, &result.tag);

    MpegDecoder decoder;
    decoder.Reset();
    if (!decoder.Start(first, freeSize, kRateFull, conversion, kDefaultFrequencyLimit)) return result;
    result.started = true;
    const OutputDescription out = decoder.Output();
    result.channels = out.channels;
    result.samplesPerFrame = out.samplesPerFrame;
    uint8_t pcm[kMaxFrameBytes];
    while (pos < data.size()) {
        const DecodeResult r = decoder.DecodeFrame(&data[pos], data.size() - pos, pcm, sizeof pcm);
        ++result.calls;
        if (r.status == DecodeStatus::kNeedMore || r.status == DecodeStatus::kNotStarted) break;
        if (r.bytesConsumed == 0 || result.calls > data.size() + 1) {
            ADD_FAILURE() << "decoder made no progress at byte " << pos;
            break;
        }
        pos += r.bytesConsumed;
        for (size_t i = 0; i + 1 < r.bytesWritten; i += 2) {
            const auto sample = static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8);
            result.pcm.push_back(sample);
            if (!r.incomplete) result.complete.push_back(sample);
        }
        if (r.bytesWritten) ++result.framesDecoded;
        if (r.bytesWritten && r.incomplete) ++result.framesIncomplete;
    }
    return result;
}

struct Comparison {
    double psnr;
    int maxDiff;
    long firstOff;  // first sample more than one step off, -1 when none
};

Comparison Compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t count)
{
    double squares = 0.0;
    Comparison c{999.0, 0, -1};
    for (size_t i = 0; i < count; ++i) {
        const int d = int(a[i]) - int(b[i]);
        squares += double(d) * d;
        c.maxDiff = std::max(c.maxDiff, std::abs(d));
        if (std::abs(d) > 1 && c.firstOff < 0) c.firstOff = long(i);
    }
    if (count && squares > 0) c.psnr = 10.0 * std::log10(32767.0 * 32767.0 / (squares / count));
    return c;
}

// How a reference relates to the stream, where it is not simply its full decoding.
enum class Reference {
    kExact,             // same length
    kPadded,            // the ISO reference runs past the stream's last frame (filled up)
    kWithoutLastFrame,  // the ISO reference stops one frame before the stream's end
    kPerFrameChannels,  // the stream changes mode; the reference keeps each frame's channels
    kGapless,           // encoder delay and padding from the LAME tag are cut off
    kRateChange,        // free format whose rate changes: the streams' parts are decoded
                        // differently; only the first frame is compared
};

struct Expectation {
    const char* stream;
    Reference reference;
};

constexpr Expectation kExpectations[] = {
    {"l1-fl1", Reference::kPadded},
    {"l1-fl2", Reference::kPadded},
    {"l1-fl3", Reference::kPadded},
    {"l1-fl4", Reference::kPadded},
    {"l1-fl5", Reference::kPadded},
    {"l1-fl6", Reference::kPadded},
    {"l1-fl7", Reference::kPadded},
    {"l1-fl8", Reference::kPadded},
    {"l2-fl10", Reference::kPadded},
    {"l2-fl11", Reference::kPadded},
    {"l2-fl12", Reference::kPadded},
    {"l2-fl13", Reference::kPadded},
    {"l2-fl14", Reference::kPadded},
    {"l2-fl15", Reference::kPadded},
    {"l2-fl16", Reference::kPadded},
    {"l3-he_32khz", Reference::kWithoutLastFrame},
    {"l3-he_44khz", Reference::kWithoutLastFrame},
    {"l3-he_48khz", Reference::kWithoutLastFrame},
    {"l3-he_free", Reference::kWithoutLastFrame},
    {"l3-hecommon", Reference::kWithoutLastFrame},
    {"l3-nonstandard-he_44_48khz", Reference::kWithoutLastFrame},
    {"l3-si", Reference::kWithoutLastFrame},
    {"l3-si_block", Reference::kWithoutLastFrame},
    {"l3-si_huff", Reference::kWithoutLastFrame},
    {"l3-he_mode", Reference::kPerFrameChannels},
    {"l3-nonstandard-sin1k0db_lame_vbrtag", Reference::kGapless},
    {"l2-nonstandard-fl1_fl2_ff", Reference::kRateChange},
};

Reference ReferenceOf(const std::string& stream)
{
    for (const Expectation& e : kExpectations)
        if (stream == e.stream) return e.reference;
    return Reference::kExact;
}

// Decoder delay the gapless convention adds to the encoder's own delay.
constexpr int kGaplessDecoderDelay = 529;

std::vector<std::string> StreamsInDataDir(bool withReference)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(kDataDir, ec)) {
        const fs::path& p = entry.path();
        if (p.extension() != ".bit" && p.extension() != ".mp3") continue;
        fs::path ref = p;
        ref.replace_extension(".pcm");
        if (fs::exists(ref) != withReference) continue;
        names.push_back(fs::relative(p, kDataDir).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class DecoderConformance : public ::testing::TestWithParam<std::string> {};

TEST_P(DecoderConformance, MatchesReference)
{
    const fs::path path = kDataDir / GetParam();
    const std::string stream = path.stem().string();
    fs::path refPath = path;
    refPath.replace_extension(".pcm");
    const Reference kind = ReferenceOf(stream);
    const std::vector<int16_t> ref = ReadPcm(refPath);
    Decoded got = DecodeStream(ReadFile(path), kind == Reference::kPerFrameChannels
                                                   ? kChannelsPerFrame
                                                   : kChannelsAsCoded);
    const size_t frameSamples = size_t(got.samplesPerFrame) * got.channels;
    // Every whole frame gives its time, but the references leave out the incomplete ones.
    EXPECT_EQ(got.pcm.size(), got.complete.size() + got.framesIncomplete * frameSamples);
    std::vector<int16_t>& pcm = got.complete;

    size_t compared = pcm.size();
    switch (kind) {
    case Reference::kExact:
    case Reference::kPerFrameChannels:
        EXPECT_EQ(pcm.size(), ref.size()) << stream << ": length differs from the reference";
        break;
    case Reference::kPadded:
        EXPECT_GT(got.framesDecoded, 0) << stream;
        EXPECT_LT(pcm.size(), ref.size()) << stream << ": the reference is the longer one";
        break;
    case Reference::kWithoutLastFrame:
        EXPECT_EQ(pcm.size(), ref.size() + frameSamples) << stream;
        compared = ref.size();
        break;
    case Reference::kGapless: {
        ASSERT_TRUE(got.hasTag) << stream << ": no information tag found";
        ASSERT_GE(got.tag.encoderDelay, 0);
        const size_t head = size_t(got.tag.encoderDelay + kGaplessDecoderDelay) * got.channels;
        const size_t tail =
            size_t(std::max(0, got.tag.encoderPadding - kGaplessDecoderDelay)) * got.channels;
        ASSERT_GT(pcm.size(), head + tail);
        pcm.erase(pcm.end() - long(tail), pcm.end());
        pcm.erase(pcm.begin(), pcm.begin() + long(head));
        EXPECT_EQ(pcm.size(), ref.size()) << stream;
        break;
    }
    case Reference::kRateChange:
        EXPECT_GT(got.framesDecoded, 0) << stream;
        compared = frameSamples;
        break;
    }
    compared = std::min({compared, pcm.size(), ref.size()});
    const Comparison c = Compare(pcm, ref, compared);
    EXPECT_GT(c.psnr, 96.0) << stream << ": PSNR " << c.psnr << " dB, largest difference "
                            << c.maxDiff << ", first sample off by more than one step: "
                            << c.firstOff << " of " << compared;
}

INSTANTIATE_TEST_SUITE_P(Streams, DecoderConformance,
                         ::testing::ValuesIn(StreamsInDataDir(true)), TestName);

// Every expectation names a stream that exists: a renamed file must not silently fall back to
// the exact comparison.
TEST(DecoderConformanceTable, NamesExistingStreams)
{
    const std::vector<std::string> streams = StreamsInDataDir(true);
    for (const Expectation& e : kExpectations) {
        bool found = false;
        for (const std::string& s : streams) found |= fs::path(s).stem() == e.stream;
        EXPECT_TRUE(found) << e.stream;
    }
}

class DecoderWithoutReference : public ::testing::TestWithParam<std::string> {};

TEST_P(DecoderWithoutReference, DecodesWithoutFault)
{
    const std::vector<uint8_t> data = ReadFile(kDataDir / GetParam());
    const Decoded got = DecodeStream(data);
    if (!got.started) return;  // nothing that looks like a stream: nothing to decode
    EXPECT_LE(got.calls, data.size() + 1);
    EXPECT_EQ(got.pcm.size() % size_t(got.samplesPerFrame * got.channels), 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, DecoderWithoutReference,
                         ::testing::ValuesIn(StreamsInDataDir(false)), TestName);

// Damaged copies: cut at many lengths, and with bits flipped at deterministic places. Each must
// decode to whole frames without a fault (AddressSanitizer builds catch reads outside the data).
struct DamageCase {
    const char* stream;
};

constexpr DamageCase kDamageStreams[] = {
    {"l1-fl8.bit"},              // Layer I with CRC
    {"l2-fl13.bit"},             // Layer II mono, low rate table
    {"l2-test32.bit"},           // Layer II at a lower rate
    {"l3-compl.bit"},            // Layer III, all block types
    {"l3-test46.bit"},           // Layer III lower rate, intensity stereo
    {"l3-he_free.bit"},          // free format
    {"l3-nonstandard-big-iscf.bit"},  // extended sync, odd scale factors
};

class DecoderDamage : public ::testing::TestWithParam<DamageCase> {};

uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

TEST_P(DecoderDamage, TruncatedStreamsDecodeWholeFrames)
{
    const std::vector<uint8_t> data = ReadFile(kDataDir / GetParam().stream);
    ASSERT_FALSE(data.empty());
    const size_t step = std::max<size_t>(1, data.size() / 40);
    for (size_t length = 0; length < data.size(); length += step) {
        const std::vector<uint8_t> cut(data.begin(), data.begin() + long(length));
        const Decoded got = DecodeStream(cut);
        if (!got.started) continue;
        EXPECT_EQ(got.pcm.size() % size_t(got.samplesPerFrame * got.channels), 0u) << length;
    }
}

TEST_P(DecoderDamage, FlippedBitsNeverRunAway)
{
    const std::vector<uint8_t> data = ReadFile(kDataDir / GetParam().stream);
    ASSERT_FALSE(data.empty());
    uint32_t seed = 12345;
    for (int round = 0; round < 24; ++round) {
        std::vector<uint8_t> damaged = data;
        const int flips = 1 + int(NextRandom(seed) % 64);
        for (int i = 0; i < flips; ++i) {
            const size_t at = NextRandom(seed) % damaged.size();
            damaged[at] ^= uint8_t(1u << (NextRandom(seed) % 8));
        }
        const Decoded got = DecodeStream(damaged);
        EXPECT_LE(got.calls, damaged.size() + 1) << "round " << round;
    }
}

TEST_P(DecoderDamage, RandomBytesAfterTheHeaderNeverRunAway)
{
    // Valid headers followed by noise exercise every table index the side information reaches.
    const std::vector<uint8_t> data = ReadFile(kDataDir / GetParam().stream);
    FrameHeader h;
    size_t at = Id3v2Size(data);
    while (at + 4 <= data.size() && !ParseFrameHeader(&data[at], &h)) ++at;
    ASSERT_LT(at + 4, data.size());
    uint32_t seed = 777;
    std::vector<uint8_t> noisy = data;
    for (size_t i = at + 4; i < noisy.size(); ++i) noisy[i] = uint8_t(NextRandom(seed));
    // Keep the headers so the decoder takes the noise as frame contents.
    const int size = h.bitrateIndex ? HeaderFrameSize(h) : 0;
    for (size_t p = at; size > 0 && p + 4 <= noisy.size(); p += size_t(size))
        std::memcpy(&noisy[p], &data[at], 4);
    const Decoded got = DecodeStream(noisy);
    EXPECT_LE(got.calls, noisy.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Streams, DecoderDamage, ::testing::ValuesIn(kDamageStreams),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             std::string name = info.param.stream;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
