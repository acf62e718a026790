// Frame count, milliseconds per frame and playing time.
#include <gtest/gtest.h>

#include "support/mp3_test_files.h"
#include "mpeg_decoder.h"
#include "vekmp3.h"

using namespace mp3test;

namespace {

class Mp3Length : public ::testing::Test {
protected:
    ~Mp3Length() override { vekMP3Close(&mp3_); }
    int Load(const std::string& path) { return vekMP3Load(path.c_str(), &mp3_); }
    VEK_MP3 mp3_ = {};
    TempDir dir_;
};

struct RateCase {
    const char* name;
    uint32_t header;
    int frames;
    double frameMs;
};

class Mp3ConstantRate : public Mp3Length, public ::testing::WithParamInterface<RateCase> {};

TEST_P(Mp3ConstantRate, CountsEveryFrameAndTimesThemByTheirSamples) {
    const RateCase& c = GetParam();
    ASSERT_EQ(Load(dir_.Write("s.mp3", Concat({SilentFrames(c.header, c.frames),
                                               Id3v1("t", "a", "b", "2001", "c", 3)}))),
              VEK_MP3_OK);
    EXPECT_EQ(mp3_.dwFrames, (DWORD)c.frames);
    EXPECT_NEAR(mp3_.fFrameMs, c.frameMs, 0.0001);
    EXPECT_NEAR(mp3_.fTotalTime, c.frames * c.frameMs / 1000, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, Mp3ConstantRate,
    ::testing::Values(
        // MPEG-1: Layer I 384 samples, Layers II and III 1152.
        RateCase{"l1_44100", 0xFFFFC000, 700, 8.7075}, RateCase{"l1_48000", 0xFFFFC400, 700, 8},
        RateCase{"l1_32000", 0xFFFFC800, 700, 12}, RateCase{"l2_44100", 0xFFFDA000, 700, 26.1224},
        RateCase{"l2_48000", 0xFFFDA4C0, 700, 24}, RateCase{"l3_32000", 0xFFFB98C0, 700, 36},
        RateCase{"l3_44100_padded", 0xFFFB9064, 1000, 26.1224},
        RateCase{"l3_44100_320", 0xFFFBE064, 1000, 26.1224},
        // The lower rates: Layer III has 576 samples a frame, Layers I and II as MPEG-1.
        RateCase{"l3_22050", 0xFFF380C0, 700, 26.1224}, RateCase{"l3_16000", 0xFFF388C0, 700, 36},
        RateCase{"l2_24000", 0xFFF584C0, 700, 48}, RateCase{"l1_22050", 0xFFF780C0, 700, 17.415},
        // The extended sync: 11025, 12000 and 8000 Hz.
        RateCase{"l3_11025", 0xFFE380C0, 700, 52.2449}, RateCase{"l3_8000", 0xFFE388C0, 700, 72}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames from a stream's first frame to its end, walked header by header.
int WalkFrames(const Bytes& file, size_t pos, int freeSize = 0) {
    int frames = 0;
    vek::mp3::FrameHeader h;
    while (pos + 4 <= file.size() && vek::mp3::ParseFrameHeader(file.data() + pos, &h)) {
        size_t size = (size_t)vek::mp3::HeaderFrameSize(h, freeSize);
        if (size == 0 || pos + size > file.size()) break;
        pos += size;
        ++frames;
    }
    return frames;
}

struct StreamCase {
    const char* file;
    size_t firstFrame;
    int extraFrames; // frames the count includes beyond the whole ones the file holds
};

class Mp3StreamLength : public Mp3Length, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(Mp3StreamLength, MatchesTheFramesInTheFile) {
    std::string path = TestStream(GetParam().file);
    ASSERT_EQ(Load(path), VEK_MP3_OK);
    int freeSize = mp3_.header.dwBitrateIndex ? 0 : (int)mp3_.dwFrameSize;
    int walked = WalkFrames(ReadBytes(path), GetParam().firstFrame, freeSize);
    EXPECT_EQ((int)mp3_.dwFrames, walked + GetParam().extraFrames);
    EXPECT_NEAR(mp3_.fTotalTime, mp3_.dwFrames * mp3_.fFrameMs / 1000, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Mp3StreamLength,
    ::testing::Values(StreamCase{"l3-he_48khz.bit", 0, 0}, StreamCase{"l3-compl.bit", 0, 0},
                      StreamCase{"l2-fl10.bit", 0, 0}, StreamCase{"l1-fl1.bit", 0, 0},
                      // The bit rate changes from frame to frame.
                      StreamCase{"M2L3_bitrate_22_all.bit", 0, 0},
                      StreamCase{"l3-he_free.bit", 0, 0},
                      // A partial frame at the end counts for none.
                      StreamCase{"l3-sin1k0db.bit", 215, 0},
                      // The information frame's count leaves out the information frame itself.
                      StreamCase{"l3-nonstandard-sin1k0db_lame_vbrtag.bit", 0, -1}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return name;
    });

TEST_F(Mp3Length, AnAnnouncedCountTheFileCannotHoldIsIgnored) {
    ASSERT_EQ(Load(TestStream("l3-nonstandard-vbrtag-corrupted.bit")), VEK_MP3_OK);
    EXPECT_LE(mp3_.dwFrames, 1u);
}

TEST_F(Mp3Length, TheTagDoesNotCountAsFrames) {
    constexpr uint32_t kL3_48k = 0xFFFB94C4;
    ASSERT_EQ(Load(dir_.Write("t.mp3", Concat({SilentFrames(kL3_48k, 3),
                                               Id3v1("t", "a", "b", "2001", "c", 3)}))),
              VEK_MP3_OK);
    EXPECT_TRUE(mp3_.bTag);
    EXPECT_EQ(mp3_.dwFrames, 3u);
    EXPECT_EQ(mp3_.dwDataEnd, 3u * 384);
}

} // namespace
