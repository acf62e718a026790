// The playback engine: a file played through the wave output to ALSA's file device, seeking,
// stopping in the middle, pause, volume, the peak meter and the engine's notifications.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/mp3_player.h"
#include "support/mp3_test_files.h"
#include "vekmp3.h"
#include "vektest.h"

using namespace mp3test;

namespace {

// A 1 kHz sine at full scale, 44100 Hz stereo.
const char kSine[] = "l3-nonstandard-sin1k0db_lame_vbrtag.bit";

// Shared fixture for the playback tests. TestPlayer supplies the window, the decoding thread and
// the captured output, and mp3_ is the state every vekMP3 call of a test works on.
class Mp3Playback : public ::testing::Test {
protected:
    // Runs after every test, including one stopped early by a failed ASSERT. The player's decoding
    // is ended first, then the peak meter and the file are closed, in that order.
    ~Mp3Playback() override {
        player_.EndDecoding();
        vekMP3PeakClose(&mp3_);
        vekMP3Close(&mp3_);
    }
    // dwYieldMs is set to 0 whatever code vekMP3Init returned. The code is only passed back for
    // the test to check.
    int Init(const std::string& path) {
        int code = vekMP3Init(path.c_str(), &mp3_, player_.Window());
        // Decode flat out: on the manual clock every pause between frames would wait for time.
        mp3_.dwYieldMs = 0;
        return code;
    }

    // The PCM the library decodes for the file, chunk after chunk, from the given frame on.
    static Bytes Decoded(const std::string& path, int fromFrame = 0) {
        // A separate VEK_MP3 is used, so this reference decoding does not disturb the playing
        // mp3_.
        VEK_MP3 mp3 = {};
        Bytes pcm;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(vekMP3Load(path.c_str(), &mp3), VEK_MP3_OK);
        if (fromFrame) {
            // Seeking first makes the reference start at the same frame as a seek test's playback,
            // so the two can be compared byte for byte.
            EXPECT_TRUE(vekMP3SeekRaw(&mp3, fromFrame));
        }
        while (vekMP3DecodeChunk(&mp3) == VEK_MP3_OK) pcm.insert(pcm.end(), mp3.pPCM, mp3.pPCM + mp3.dwPCMBytes);
        vekMP3Close(&mp3);
        return pcm;
    }

    TestPlayer player_;
    VEK_MP3 mp3_ = {};
};

class Mp3PlaybackFiles : public Mp3Playback, public ::testing::WithParamInterface<const char*> {};

// The whole file is played and the output closed before the captured bytes are read. Those bytes
// must then equal a separate decoding of the same file, so nothing may be lost, repeated or
// reordered on the way to the device.
TEST_P(Mp3PlaybackFiles, WhatIsHeardIsWhatTheDecoderGives) {
    std::string path = TestStream(GetParam());
    ASSERT_EQ(Init(path), VEK_MP3_OK);
    ASSERT_EQ(player_.Start(&mp3_), VEK_MP3_OK);
    ASSERT_TRUE(player_.PlayToEnd(&mp3_));
    EXPECT_EQ(player_.failures, 0);
    vekMP3OutputClose(&mp3_);
    EXPECT_EQ(player_.Captured(), Decoded(path));
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// "l3-he_48khz.bit" becomes "l3_he_48khz_bit".
INSTANTIATE_TEST_SUITE_P(Streams, Mp3PlaybackFiles,
                         ::testing::Values("l3-he_48khz.bit", "l3-compl.bit", kSine, "l2-nonstandard-free_format.bit"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum((unsigned char)c); }, '_');
                             return name;
                         });

struct SeekCase {
    const char* what;
    bool constantRate; // frame 100 lies exactly at 100 frame sizes; else as near as the average allows
};

class Mp3PlaybackSeek : public Mp3Playback, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(Mp3PlaybackSeek, PlayingAfterASeekStartsAtThatFrame) {
    constexpr uint32_t kConstant128k = 0xFFFB9064; // 44100 Hz joint stereo
    TempDir dir;
    // The constant case writes 300 identical silent frames to a temporary file; the variable case
    // uses a real stream.
    std::string path = GetParam().constantRate ? dir.Write("constant.mp3", SilentFrames(kConstant128k, 300))
                                               : TestStream("l3-he_48khz.bit");
    ASSERT_EQ(Init(path), VEK_MP3_OK);
    ASSERT_TRUE(vekMP3SeekRaw(&mp3_, 100));
    ASSERT_EQ(player_.Start(&mp3_), VEK_MP3_OK);
    ASSERT_TRUE(player_.PlayToEnd(&mp3_));
    vekMP3OutputClose(&mp3_);
    Bytes heard = player_.Captured();
    EXPECT_EQ(heard, Decoded(path, 100));
    if (GetParam().constantRate) {
        // A seek to frame 100 of 300 leaves 200 frames of 1152 samples, each sample 2 channels of
        // 2 bytes: 200 * 1152 * 4 = 921600 bytes.
        EXPECT_EQ(heard.size(), 200u * 1152 * 4) << "the last 200 of 300 stereo frames";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Mp3PlaybackSeek,
                         ::testing::Values(SeekCase{"constant_bit_rate", true}, SeekCase{"variable_bit_rate", false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Mp3Playback, StoppingInTheMiddleGivesEverythingBack) {
    ASSERT_EQ(Init(TestStream("l3-compl.bit")), VEK_MP3_OK);
    ASSERT_EQ(player_.Start(&mp3_, 4), VEK_MP3_OK);
    // The stop comes once two buffers have played, so buffers are still queued when it happens.
    ASSERT_TRUE(player_.RunUntil(&mp3_, [&] { return player_.played >= 2; }));
    ASSERT_TRUE(player_.Stop(&mp3_));
    EXPECT_EQ(mp3_.hWaveOut, nullptr);
    EXPECT_TRUE(mp3_.bOutputClosed);
    EXPECT_EQ(mp3_.pChunks->count, 0u) << "every chunk queued came back and was freed";
    EXPECT_EQ(player_.ends, 0);
    // A request still on its way after the close decodes nothing and says so.
    vekMP3DecodeAsync(player_.DecodingThread(), &mp3_);
    ASSERT_TRUE(player_.RunUntil(&mp3_, [&] { return player_.ends == 1; }));
}

TEST_F(Mp3Playback, ClosingTheDecodingThreadWaitsForItsEnd) {
    ASSERT_EQ(Init(TestStream("l3-compl.bit")), VEK_MP3_OK);
    ASSERT_EQ(vekMP3OutputOpen(&mp3_), VEK_MP3_OK);
    ASSERT_EQ(vekMP3Pause(&mp3_), VEK_MP3_OK);
    DWORD thread = 0;
    ASSERT_TRUE(vekMP3AsyncInit(&thread));
    // Requests still queued are dropped, and the thread's pause between them does not wait for
    // the manual clock.
    for (int i = 0; i < 5; ++i) vekMP3DecodeAsync(thread, &mp3_);
    EXPECT_TRUE(vekMP3AsyncClose(thread));
    // PostThreadMessage fails once the thread has ended.
    EXPECT_FALSE(PostThreadMessage(thread, VEK_MP3_MSG_DECODE, 0, 0)) << "the thread has ended";
    EXPECT_LE(mp3_.pChunks->count, 1u);
    EXPECT_FALSE(vekMP3AsyncClose(thread)) << "a thread is closed once";
}

TEST_F(Mp3Playback, PauseHoldsThePlayedBuffers) {
    ASSERT_EQ(Init(TestStream("l3-compl.bit")), VEK_MP3_OK);
    ASSERT_EQ(player_.Start(&mp3_, 3), VEK_MP3_OK);
    ASSERT_TRUE(player_.RunUntil(&mp3_, [&] { return player_.played >= 1; }));
    ASSERT_EQ(vekMP3Pause(&mp3_), VEK_MP3_OK);
    int played = player_.played;
    // The predicate is never true, so this runs to its limit; the result is ignored because a
    // timeout is expected. During that time played must not move.
    player_.RunUntil(&mp3_, [] { return false; }, 100, 2000);
    EXPECT_EQ(player_.played, played);
    ASSERT_EQ(vekMP3Play(&mp3_), VEK_MP3_OK);
    ASSERT_TRUE(player_.PlayToEnd(&mp3_));
}

TEST_F(Mp3Playback, VolumeSilencesOneChannel) {
    std::string path = TestStream(kSine);
    ASSERT_EQ(Init(path), VEK_MP3_OK);
    ASSERT_EQ(vekMP3OutputOpen(&mp3_), VEK_MP3_OK);
    // Left at 0, right at 100. waveOutGetVolume puts the left channel in the low word and the
    // right in the high word, hence 0xFFFF0000.
    ASSERT_TRUE(vekMP3SetVolume(&mp3_, 0, 100));
    DWORD volume = 0;
    waveOutGetVolume((HWAVEOUT)mp3_.hWaveOut, &volume);
    EXPECT_EQ(volume, 0xFFFF0000u);
    ASSERT_EQ(vekMP3Pause(&mp3_), VEK_MP3_OK);
    // Chunks are decoded while paused, so the whole file is at the new volume from its first
    // sample.
    for (int i = 0; i < 15; ++i) vekMP3DecodeAsync(player_.DecodingThread(), &mp3_);
    ASSERT_EQ(vekMP3Play(&mp3_), VEK_MP3_OK);
    ASSERT_TRUE(player_.PlayToEnd(&mp3_));
    vekMP3OutputClose(&mp3_);
    Bytes heard = player_.Captured();
    Bytes expected = Decoded(path);
    ASSERT_EQ(heard.size(), expected.size());
    // Each 16-bit stereo sample takes 4 bytes: bytes 0 and 1 are left and must be zero, bytes 2
    // and 3 are right and must match the reference.
    for (size_t i = 0; i < expected.size(); i += 4) {
        ASSERT_EQ(heard[i] | heard[i + 1], 0) << "left sample at byte " << i;
        ASSERT_TRUE(heard[i + 2] == expected[i + 2] && heard[i + 3] == expected[i + 3]) << i;
    }
}

TEST_F(Mp3Playback, PeakMeterFollowsATestTone) {
    // The window message the meter reports peaks with, matched through player_.peakMessage.
    constexpr UINT kPeakMessage = 1200;
    ASSERT_EQ(Init(TestStream(kSine)), VEK_MP3_OK);
    ASSERT_EQ(player_.Start(&mp3_), VEK_MP3_OK);
    ASSERT_TRUE(vekMP3PeakInit(&mp3_, kPeakMessage, 50));
    EXPECT_EQ(GetWindowLongPtr(player_.Window(), GWLP_USERDATA), (LONG_PTR)&mp3_);
    player_.peakMessage = kPeakMessage;
    ASSERT_TRUE(player_.RunUntil(&mp3_, [&] { return player_.peaks.size() >= 10; }));
    // A full-scale sine once the encoder's start-up has passed; half of it at half volume.
    LONG loud = *std::max_element(player_.peaks.begin(), player_.peaks.end());
    // Full scale for 16-bit samples is 32767, so a peak above 30000 shows the tone came through
    // near full level.
    EXPECT_GT(loud, 30000);
    vekMP3SetVolume(&mp3_, 50, 50);
    player_.peaks.clear();
    ASSERT_TRUE(player_.RunUntil(&mp3_, [&] { return player_.peaks.size() >= 10; }));
    // The first five readings are skipped because they may still reflect the volume before the
    // change. At 50% a full-scale peak is about 16383, which lies inside 15000 to 17000.
    for (size_t i = 5; i < player_.peaks.size(); ++i) {
        EXPECT_GT(player_.peaks[i], 15000) << i;
        EXPECT_LT(player_.peaks[i], 17000) << i;
    }
    ASSERT_TRUE(player_.PlayToEnd(&mp3_));
    player_.peaks.clear();
    ASSERT_TRUE(player_.RunUntil(&mp3_, [&] { return player_.peaks.size() >= 2; }));
    EXPECT_EQ(player_.peaks.back(), 0) << "silence once the track has ended";
    vekMP3PeakClose(&mp3_);
    EXPECT_EQ(mp3_.hMixer, nullptr);
}

TEST_F(Mp3Playback, PeakMeterNeedsAnOpenOutput) {
    ASSERT_EQ(Init(TestStream(kSine)), VEK_MP3_OK);
    // Only vekMP3Init has run and no output is open, so the meter has nothing to attach to.
    EXPECT_FALSE(vekMP3PeakInit(&mp3_, 1200, 50));
}

struct InitCase {
    const char* what;
    // Called inside the test with that test's own TempDir, so each case creates its file where it
    // is cleaned up.
    std::function<std::string(TempDir&)> file;
    int code;
    // When null, no message box may appear at all.
    const char* report; // the information report, or null
};

class Mp3PlaybackInit : public Mp3Playback, public ::testing::WithParamInterface<InitCase> {};

TEST_P(Mp3PlaybackInit, FailuresAreReportedWithTheirCode) {
    const InitCase& c = GetParam();
    TempDir dir;
    // Message boxes are recorded, so that their count and text can be read afterwards.
    VekTestMessageBoxRecord(0);
    EXPECT_EQ(Init(c.file(dir)), c.code);
    if (c.report) {
        ASSERT_EQ(VekTestMessageBoxCount(), 1);
        char text[128];
        VekTestMessageBoxGet(0, NULL, 0, text, sizeof(text), NULL);
        EXPECT_STREQ(text, c.report);
    } else {
        EXPECT_EQ(VekTestMessageBoxCount(), 0);
    }
    // Resets the message-box handling, so later tests are not affected by this one.
    VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
    // The input buffer must be released by every failure path checked here.
    EXPECT_EQ(mp3_.pInput, nullptr) << "a failed start keeps nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, Mp3PlaybackInit,
    ::testing::Values(
        InitCase{"missing_file", [](TempDir& d) { return d.Path("nothing.mp3"); }, VEK_MP3_E_OPEN, nullptr},
        InitCase{"no_frame_header", [](TempDir& d) { return d.WriteText("text.mp3", std::string(5000, 'x')); },
                 VEK_MP3_E_HEADER, "Header error: 4"},
        InitCase{"no_sound_device",
                 [](TempDir&) {
                     // The variable is set when the case runs, not when it is declared. The stream
                     // is valid, so only opening the output can fail.
                     setenv("VEK2_AUDIO_OUT", "vek_no_such_device", 1);
                     return TestStream("l3-compl.bit");
                 },
                 VEK_MP3_E_FORMAT, "Output Failed"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
