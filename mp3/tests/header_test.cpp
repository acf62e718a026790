// Finding the first frame: its header fields, where it starts, and the codes for files without one.
#include <gtest/gtest.h>

#include "support/mp3_test_files.h"
#include "vekmp3.h"

using namespace mp3test;

namespace {

constexpr uint32_t kL3_128 = 0xFFFB9064; // MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo
constexpr uint32_t kL3_25 = 0xFFE380C0;  // the 0xFFE sync: Layer III, 64 kbit/s, 11025 Hz, mono

// Loads a file into a context that is closed again at the end of the test.
class Mp3Context : public ::testing::Test {
protected:
    // Runs even when an ASSERT stops a test early, so every context a test loaded is closed. Tests
    // that call Load twice close only what the last Load left in the context.
    ~Mp3Context() override { vekMP3Close(&mp3_); }
    int Load(const std::string& path) { return vekMP3Load(path.c_str(), &mp3_); }
    // Value-initialised, so a test that never loads still hands a zeroed context to the
    // destructor's close. Tests read its fields directly after each Load.
    VEK_MP3 mp3_ = {};
    // Gives each test its own directory; Write stores the bytes under a name and returns the path
    // that Load then opens.
    TempDir dir_;
};

// One synthetic file and the values the context must hold once Load has found its first frame.
struct HeaderCase {
    const char* name;
    Bytes bytes;
    DWORD dataStart; // file offset of the first frame
    // The frame size is in bytes: 144 * 128000 / 44100 = 417.9, which truncates to the 417
    // expected for the unpadded 128 kbit/s frames.
    DWORD layer, mode, rate, bitrate, frameSize;
};

// Mixing the fixture in gives every parameter its own fresh context and temporary directory.
class Mp3FirstFrame : public Mp3Context, public ::testing::WithParamInterface<HeaderCase> {};

// Layer and mode are checked twice, in the context's own fields and in its header copy, so the two
// must agree.
TEST_P(Mp3FirstFrame, IsFoundWithItsFields) {
    const HeaderCase& c = GetParam();
    ASSERT_EQ(Load(dir_.Write("stream.mp3", c.bytes)), VEK_MP3_OK);
    EXPECT_EQ(mp3_.dwDataStart, c.dataStart);
    EXPECT_EQ(mp3_.dwLayer, c.layer);
    EXPECT_EQ(mp3_.dwMode, c.mode);
    EXPECT_EQ(mp3_.dwRate, c.rate);
    EXPECT_EQ(mp3_.dwBitrate, c.bitrate);
    EXPECT_EQ(mp3_.dwFrameSize, c.frameSize);
    EXPECT_EQ(mp3_.header.dwLayer, c.layer);
    EXPECT_EQ(mp3_.header.dwMode, c.mode);
}

// Copies the characters without a terminator, so "not audio" takes exactly 9 bytes, which is why
// text_before expects the first frame at offset 9.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A lone header that looks valid, followed by bytes that do not continue the stream.
Bytes StrayHeader() {
    Bytes b = {0xFF, 0xFB, 0x90, 0x64};
    // Filling up to 100 bytes places the real frames at offset 100, the start that
    // stray_header_before expects, so the lone header must be rejected.
    b.resize(100, 0x11);
    return b;
}

// Headers that fail to parse: reserved layer, bit-rate index 15, reserved sampling index.
Bytes BrokenSyncs() {
    // Two whole four-byte headers and three bytes of a third: 11 bytes in all, matching the start
    // expected by broken_syncs_before.
    return {0xFF, 0xF9, 0x90, 0x64, 0xFF, 0xFB, 0xF0, 0x64, 0xFF, 0xFB, 0x9C};
}

// The big tag case expects 70010, the tag's 70000 bytes plus its 10-byte header; the sync-like
// fill inside the tag must not be taken for frames.
INSTANTIATE_TEST_SUITE_P(
    Streams, Mp3FirstFrame,
    ::testing::Values(
        HeaderCase{"plain", SilentFrames(kL3_128, 10), 0, VEK_MP3_LAYER_III, VEK_MP3_JOINT_STEREO,
                   44100, 128000, 417},
        HeaderCase{"text_before", Concat({Text("not audio"), SilentFrames(kL3_128, 10)}), 9,
                   VEK_MP3_LAYER_III, VEK_MP3_JOINT_STEREO, 44100, 128000, 417},
        HeaderCase{"broken_syncs_before", Concat({BrokenSyncs(), SilentFrames(kL3_128, 10)}), 11,
                   VEK_MP3_LAYER_III, VEK_MP3_JOINT_STEREO, 44100, 128000, 417},
        HeaderCase{"stray_header_before", Concat({StrayHeader(), SilentFrames(kL3_128, 10)}), 100,
                   VEK_MP3_LAYER_III, VEK_MP3_JOINT_STEREO, 44100, 128000, 417},
        // A tag larger than the input buffer, full of bytes that look like syncs.
        HeaderCase{"big_id3v2_before", Concat({Id3v2(70000, 0xFF), SilentFrames(kL3_128, 10)}),
                   70010, VEK_MP3_LAYER_III, VEK_MP3_JOINT_STEREO, 44100, 128000, 417},
        HeaderCase{"extended_sync", SilentFrames(kL3_25, 10), 0, VEK_MP3_LAYER_III, VEK_MP3_MONO,
                   11025, 64000, 417}),
    [](const auto& info) { return std::string(info.param.name); });

// Like HeaderCase, but the bytes come from a conformance stream found through TestStream, and the
// header copy is not checked.
struct TestStreamCase {
    const char* file;
    DWORD dataStart, layer, mode, rate, bitrate, frameSize;
};

class Mp3TestStreamHeader : public Mp3Context,
                            public ::testing::WithParamInterface<TestStreamCase> {};

TEST_P(Mp3TestStreamHeader, MatchesTheStream) {
    const TestStreamCase& c = GetParam();
    ASSERT_EQ(Load(TestStream(c.file)), VEK_MP3_OK);
    EXPECT_EQ(mp3_.dwDataStart, c.dataStart);
    EXPECT_EQ(mp3_.dwLayer, c.layer);
    EXPECT_EQ(mp3_.dwMode, c.mode);
    EXPECT_EQ(mp3_.dwRate, c.rate);
    EXPECT_EQ(mp3_.dwBitrate, c.bitrate);
    EXPECT_EQ(mp3_.dwFrameSize, c.frameSize);
}

// For l3-he_free the bit rate follows from the measured size: 391 * 44100 / 144 = 119743 after
// integer division.
INSTANTIATE_TEST_SUITE_P(
    Streams, Mp3TestStreamHeader,
    ::testing::Values(
        TestStreamCase{"l1-fl1.bit", 0, VEK_MP3_LAYER_I, VEK_MP3_STEREO, 32000, 384000, 576},
        TestStreamCase{"l2-fl10.bit", 0, VEK_MP3_LAYER_II, VEK_MP3_STEREO, 32000, 192000, 864},
        TestStreamCase{"l3-compl.bit", 0, VEK_MP3_LAYER_III, VEK_MP3_MONO, 48000, 64000, 192},
        TestStreamCase{"M2L3_bitrate_22_all.bit", 0, VEK_MP3_LAYER_III, VEK_MP3_MONO, 22050, 8000,
                       26},
        // Zero bytes before the first frame.
        TestStreamCase{"l3-sin1k0db.bit", 215, VEK_MP3_LAYER_III, VEK_MP3_JOINT_STEREO, 44100,
                       128000, 417},
        // One frame with an APE tag right behind it.
        TestStreamCase{"l3-nonstandard-apetag.bit", 0, VEK_MP3_LAYER_III, VEK_MP3_MONO, 48000,
                       64000, 192},
        // Free format: the size is measured, the bit rate follows from it.
        TestStreamCase{"l3-he_free.bit", 0, VEK_MP3_LAYER_III, VEK_MP3_STEREO, 44100,
                       391 * 44100 / 144, 391}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "l1-fl1.bit" becomes
        // "l1_fl1_bit".
        std::string name = info.param.file;
        for (char& ch : name)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return name;
    });

struct NoFrameCase {
    const char* name;
    Bytes bytes;
};

class Mp3NoFrame : public Mp3Context, public ::testing::WithParamInterface<NoFrameCase> {};

// Besides the code, the failed Load must leave no buffers or path behind, and a decode call on
// that context must report the end instead of decoding.
TEST_P(Mp3NoFrame, GivesCodeFourAndACleanContext) {
    EXPECT_EQ(Load(dir_.Write("file.mp3", GetParam().bytes)), VEK_MP3_E_NOHEADER);
    EXPECT_EQ(mp3_.pInput, nullptr);
    EXPECT_EQ(mp3_.pPCM, nullptr);
    EXPECT_EQ(mp3_.szPath, nullptr);
    EXPECT_EQ(vekMP3DecodeChunk(&mp3_), VEK_MP3_END);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Mp3NoFrame,
    ::testing::Values(NoFrameCase{"empty", {}}, NoFrameCase{"text", Text("#EXTM3U\r\na.mp3\r\n")},
                      NoFrameCase{"broken_syncs_only", BrokenSyncs()},
                      NoFrameCase{"tag_only", Id3v1("t", "a", "b", "2001", "c", 3)},
                      NoFrameCase{"id3v2_only", Id3v2(2000, 0xFF)},
                      // Garbage longer than the input buffer hides the frames behind it.
                      NoFrameCase{"frames_too_far",
                                  Concat({Bytes(70000, 0x20), SilentFrames(kL3_128, 4)})}),
    [](const auto& info) { return std::string(info.param.name); });

// Conformance streams that hold no frame at all must fail the same way as the synthetic cases.
TEST_F(Mp3Context, TestStreamsWithoutAFrame) {
    for (const char* file : {"l3-nonstandard-small.bit", "l3-nonstandard-id3v2-only.bit"})
        EXPECT_EQ(Load(TestStream(file)), VEK_MP3_E_NOHEADER) << file;
}

// A path that does not exist and a null path both give the open error, not the missing-header one.
TEST_F(Mp3Context, MissingFileGivesCodeOne) {
    EXPECT_EQ(Load(dir_.Path("absent.mp3")), VEK_MP3_E_OPEN);
    EXPECT_EQ(vekMP3Load(nullptr, &mp3_), VEK_MP3_E_OPEN);
}

// With bit-rate index 0 the size is measured, and the rate is derived from 1152 samples per Layer
// II frame: bitrate = size * 8 * rate / 1152.
TEST_F(Mp3Context, FreeFormatLayerTwo) {
    ASSERT_EQ(Load(TestStream("l2-nonstandard-free_format.bit")), VEK_MP3_OK);
    EXPECT_EQ(mp3_.header.dwBitrateIndex, 0u);
    EXPECT_EQ(mp3_.dwLayer, (DWORD)VEK_MP3_LAYER_II);
    EXPECT_GT(mp3_.dwFrameSize, 0u);
    EXPECT_EQ(mp3_.dwBitrate, mp3_.dwFrameSize * 8 * mp3_.dwRate / 1152);
}

// The format is 16-bit PCM, so each sample frame takes 2 bytes per channel: 44100 * 4 = 176400
// bytes per second for stereo. The second Load reuses the context without closing it first.
TEST_F(Mp3Context, WaveFormatDescribesTheDecodersOutput) {
    ASSERT_EQ(Load(dir_.Write("s.mp3", SilentFrames(kL3_128, 4))), VEK_MP3_OK);
    ASSERT_NE(mp3_.pFormat, nullptr);
    EXPECT_EQ(mp3_.pFormat->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(mp3_.pFormat->nChannels, 2);
    EXPECT_EQ(mp3_.pFormat->nSamplesPerSec, 44100u);
    EXPECT_EQ(mp3_.pFormat->nAvgBytesPerSec, 44100u * 4);
    EXPECT_EQ(mp3_.pFormat->nBlockAlign, 4);
    EXPECT_EQ(mp3_.pFormat->wBitsPerSample, 16);

    ASSERT_EQ(Load(dir_.Write("mono.mp3", SilentFrames(kL3_25, 4))), VEK_MP3_OK);
    EXPECT_EQ(mp3_.pFormat->nChannels, 1);
    EXPECT_EQ(mp3_.pFormat->nAvgBytesPerSec, 11025u * 2);
    EXPECT_EQ(mp3_.pFormat->nBlockAlign, 2);
}

// Two hundred frames of about 417 bytes exceed the input buffer, so the first read fills it
// completely. The available bytes and the file offset both equal the buffer size, and dwSkip
// counts the 4 junk bytes before the first frame.
TEST_F(Mp3Context, LoadSetsTheBuffersAndTheFirstRead) {
    Bytes stream = SilentFrames(kL3_128, 200); // larger than the input buffer
    ASSERT_EQ(Load(dir_.Write("s.mp3", Concat({Text("junk"), stream}))), VEK_MP3_OK);
    EXPECT_NE(mp3_.pInput, nullptr);
    EXPECT_NE(mp3_.pPCM, nullptr);
    EXPECT_STREQ(mp3_.szPath, dir_.Path("s.mp3").c_str());
    EXPECT_EQ(mp3_.dwRefill, (DWORD)VEK_MP3_REFILL);
    EXPECT_EQ(mp3_.dwPCMTarget, (DWORD)VEK_MP3_PCM_TARGET);
    EXPECT_EQ(mp3_.dwSkip, 4u);
    EXPECT_EQ(mp3_.dwInputAvail, (DWORD)VEK_MP3_INPUT_SIZE);
    EXPECT_EQ(mp3_.dwFileOffset, (DWORD)VEK_MP3_INPUT_SIZE);
    ASSERT_NE(mp3_.pChunks, nullptr);
    EXPECT_EQ(mp3_.pChunks->count, 0u);
}

// Clean must reset everything learned from the file (tag, header, buffers, path, format and the
// user flags) but keep the window handle. The chunk list stays allocated and empty.
TEST_F(Mp3Context, CleanClearsTheFileButKeepsThePlayersWindow) {
    ASSERT_EQ(Load(dir_.Write("s.mp3", Concat({SilentFrames(kL3_128, 4),
                                               Id3v1("t", "a", "b", "2001", "c", 3)}))),
              VEK_MP3_OK);
    EXPECT_TRUE(mp3_.bTag);
    // A made-up handle value: only its equality after Clean is checked.
    HWND window = reinterpret_cast<HWND>(0x1234);
    mp3_.hWnd = window;
    mp3_.dwUser = 7;
    mp3_.bUser1 = mp3_.bUser2 = mp3_.bOutputClosed = TRUE;
    mp3_.bFlush = TRUE;
    vekMP3Clean(&mp3_);
    EXPECT_EQ(mp3_.hWnd, window);
    EXPECT_EQ(mp3_.dwUser, 0u);
    EXPECT_FALSE(mp3_.bUser1 || mp3_.bUser2 || mp3_.bOutputClosed || mp3_.bFlush || mp3_.bTag);
    EXPECT_EQ(mp3_.tag.szTitle[0], '\0');
    EXPECT_EQ(mp3_.dwLayer, 0u);
    EXPECT_EQ(mp3_.header.dwSync, 0u);
    EXPECT_EQ(mp3_.pInput, nullptr);
    EXPECT_EQ(mp3_.szPath, nullptr);
    EXPECT_EQ(mp3_.pFormat, nullptr);
    ASSERT_NE(mp3_.pChunks, nullptr);
    EXPECT_EQ(mp3_.pChunks->count, 0u);
}

} // namespace
