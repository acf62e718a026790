// Streaming through the library: refilling the input, chunks of PCM, the end of the data, seeking
// and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "support/mp3_test_files.h"
#include "mpeg_decoder.h"
#include "vekmp3.h"
#include <vektest_support.h>

using namespace mp3test;

namespace {

constexpr uint32_t kL3_128 = 0xFFFB9064; // 44100 Hz joint stereo, frames of 417 or 418 bytes
constexpr uint32_t kL3_48k = 0xFFFB94C4; // 128 kbit/s, 48000 Hz mono, frames of 384 bytes
constexpr DWORD kStereoFrame = 1152 * 2 * 2;
constexpr DWORD kMonoFrame = 1152 * 2;

class Mp3Stream : public ::testing::Test {
protected:
    ~Mp3Stream() override { vekMP3Close(&mp3_); }
    int Load(const std::string& path) { return vekMP3Load(path.c_str(), &mp3_); }

    // Every chunk until the end, appended; the sizes of the chunks in chunkSizes_.
    Bytes DecodeAll() {
        Bytes pcm;
        chunkSizes_.clear();
        for (int guard = 0; guard < 100000; ++guard) {
            int code = vekMP3DecodeChunk(&mp3_);
            if (code == VEK_MP3_END) break;
            EXPECT_EQ(code, VEK_MP3_OK);
            chunkSizes_.push_back(mp3_.dwPCMBytes);
            pcm.insert(pcm.end(), mp3_.pPCM, mp3_.pPCM + mp3_.dwPCMBytes);
        }
        return pcm;
    }

    VEK_MP3 mp3_ = {};
    TempDir dir_;
    std::vector<DWORD> chunkSizes_;
};

// The same stream decoded frame by frame from memory, with the decoder alone.
Bytes DecodeInMemory(const Bytes& file, size_t firstFrame) {
    vek::mp3::FrameHeader h;
    EXPECT_TRUE(vek::mp3::ParseFrameHeader(file.data() + firstFrame, &h));
    int freeSize = h.bitrateIndex ? 0
                                  : vek::mp3::MeasureFreeFormatSize(file.data() + firstFrame,
                                                                    file.size() - firstFrame);
    vek::mp3::MpegDecoder decoder;
    decoder.Reset();
    EXPECT_TRUE(
        decoder.Start(h, h.bitrateIndex ? vek::mp3::HeaderFrameSizeNoPadding(h) : freeSize));
    Bytes pcm;
    uint8_t out[vek::mp3::kMaxFrameBytes];
    size_t pos = firstFrame;
    while (pos < file.size()) {
        vek::mp3::DecodeResult r =
            decoder.DecodeFrame(file.data() + pos, file.size() - pos, out, sizeof(out));
        if (r.status == vek::mp3::DecodeStatus::kNeedMore || r.bytesConsumed == 0) break;
        pos += r.bytesConsumed;
        pcm.insert(pcm.end(), out, out + r.bytesWritten);
    }
    return pcm;
}

struct ChunkCase {
    const char* file;
    size_t firstFrame;
};

class Mp3Chunks : public Mp3Stream, public ::testing::WithParamInterface<ChunkCase> {};

// Chunk and refill boundaries fall anywhere inside frames; none of them may change the PCM.
TEST_P(Mp3Chunks, GiveTheSamePcmAsDecodingTheWholeFileAtOnce) {
    std::string path = TestStream(GetParam().file);
    ASSERT_EQ(Load(path), VEK_MP3_OK);
    Bytes expected = DecodeInMemory(ReadBytes(path), GetParam().firstFrame);
    Bytes pcm = DecodeAll();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(pcm.size(), expected.size());
    EXPECT_TRUE(pcm == expected);
    for (size_t i = 0; i + 1 < chunkSizes_.size(); ++i)
        EXPECT_GE(chunkSizes_[i], (DWORD)VEK_MP3_PCM_TARGET) << "chunk " << i;
}

INSTANTIATE_TEST_SUITE_P(Streams, Mp3Chunks,
                         ::testing::Values(ChunkCase{"l3-test45.bit", 0},
                                           ChunkCase{"l3-sin1k0db.bit", 215},
                                           ChunkCase{"l3-he_free.bit", 0},
                                           ChunkCase{"l2-fl16.bit", 0}, ChunkCase{"l1-fl7.bit", 0}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return name;
                         });

// Every whole frame of a stream is a frame of output time. A Layer III frame whose main data lies
// in bytes before the first one read (a stream cut out of a longer one) cannot be decoded, nor can
// a broken frame, yet each still gives its samples, silent, so the stream keeps its length and
// its pictures their sound.
struct FrameCountCase {
    const char* what;
    const char* file;
    size_t from, to; // the bytes of the file that make up the stream (to 0: up to the end)
    DWORD frames;    // frames decoded, each of a full frame's PCM
    DWORD silentFrames; // at the start, for want of their main data
};

const FrameCountCase kFrameCounts[] = {
    {"whole stream whose first two frames reach back before its start", "l3-sin1k0db.bit", 0, 0,
     317, 2},
    {"three whole frames", "l3-sin1k0db.bit", 215, 215 + 3 * 418, 3, 2},
    {"three whole frames and part of a fourth", "l3-sin1k0db.bit", 215, 215 + 1600, 3, 2},
    {"cut at the second frame", "l3-sin1k0db.bit", 633, 0, 316, 2},
    {"one frame alone", "l3-sin1k0db.bit", 215, 215 + 418, 1, 1},
    {"starts from an empty reservoir", "l3-compl.bit", 0, 0, 216, 0},
    {"a frame with broken side information keeps its time",
     "l3-nonstandard-compl-sideinfo-bigvalues.bit", 0, 0, 216, 0},
    {"layer II keeps no reservoir", "l2-fl16.bit", 0, 0, 63, 0},
};

class Mp3FrameCounts : public Mp3Stream, public ::testing::WithParamInterface<FrameCountCase> {};

TEST_P(Mp3FrameCounts, EveryWholeFrameGivesItsSamples) {
    const FrameCountCase& c = GetParam();
    Bytes file = ReadBytes(TestStream(c.file));
    ASSERT_LE(c.to, file.size());
    file = Bytes(file.begin() + (long)c.from, c.to ? file.begin() + (long)c.to : file.end());
    ASSERT_EQ(Load(dir_.Write("s.mp3", file)), VEK_MP3_OK);
    const DWORD frameBytes = mp3_.pFormat->nBlockAlign * (DWORD)(mp3_.dwLayer == 3 ? 384 : 1152);
    Bytes pcm = DecodeAll();
    EXPECT_EQ(mp3_.dwFrame, c.frames);
    ASSERT_EQ(pcm.size(), c.frames * frameBytes);
    const size_t silent = c.silentFrames * frameBytes;
    EXPECT_TRUE(std::all_of(pcm.begin(), pcm.begin() + (long)silent, [](uint8_t b) { return !b; }));
    if (c.frames > c.silentFrames) {
        EXPECT_FALSE(std::all_of(pcm.begin() + (long)silent,
                                 pcm.begin() + (long)(silent + frameBytes),
                                 [](uint8_t b) { return !b; }))
            << "the first frame with its data has sound";
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Mp3FrameCounts, ::testing::ValuesIn(kFrameCounts),
                         [](const auto& info) { return vektest::testName(info.param.what); });

TEST_F(Mp3Stream, ChunksHoldTheTargetAndTheLastOneTheRest) {
    ASSERT_EQ(Load(dir_.Write("s.mp3", SilentFrames(kL3_128, 500))), VEK_MP3_OK);
    Bytes pcm = DecodeAll();
    // Twelve frames of 4608 bytes first pass the 55000-byte target.
    ASSERT_EQ(chunkSizes_.size(), 42u);
    for (size_t i = 0; i < 41; ++i)
        EXPECT_EQ(chunkSizes_[i], 12 * kStereoFrame);
    EXPECT_EQ(chunkSizes_[41], 8 * kStereoFrame);
    EXPECT_EQ(pcm.size(), 500 * kStereoFrame);
    EXPECT_EQ(mp3_.dwFrame, 500u);
    EXPECT_EQ(mp3_.dwFrameOut, kStereoFrame);
    EXPECT_EQ(vekMP3DecodeChunk(&mp3_), VEK_MP3_END);
}

TEST_F(Mp3Stream, TheTagAtTheEndIsNotAudio) {
    ASSERT_EQ(Load(dir_.Write("s.mp3", Concat({SilentFrames(kL3_128, 30),
                                               Id3v1("t", "a", "b", "2001", "c", 3)}))),
              VEK_MP3_OK);
    EXPECT_EQ(DecodeAll().size(), 30 * kStereoFrame);
    EXPECT_EQ(mp3_.dwFileOffset, mp3_.dwDataEnd);
}

TEST_F(Mp3Stream, GarbageInsideTheStreamIsPassedOver) {
    Bytes junk(1000, 0x00);
    junk[10] = 0xFF; // a lone sync byte in the middle of it
    junk[11] = 0xFB;
    ASSERT_EQ(Load(dir_.Write(
                  "s.mp3", Concat({SilentFrames(kL3_128, 40), junk, SilentFrames(kL3_128, 40)}))),
              VEK_MP3_OK);
    // Every frame behind the garbage plays. The one right before it is followed by no header,
    // so the decoder cannot tell it from a stray sync and may pass over it too.
    size_t pcm = DecodeAll().size();
    EXPECT_GE(pcm, 79 * kStereoFrame);
    EXPECT_LE(pcm, 80 * kStereoFrame);
}

TEST_F(Mp3Stream, AFileShorterThanOneFrameDecodesNothing) {
    Bytes frame = SilentFrames(kL3_128, 1);
    frame.resize(200);
    ASSERT_EQ(Load(dir_.Write("s.mp3", frame)), VEK_MP3_OK);
    EXPECT_EQ(vekMP3DecodeChunk(&mp3_), VEK_MP3_END);
}

TEST_F(Mp3Stream, NothingIsDecodedOnceTheOutputIsClosed) {
    ASSERT_EQ(Load(dir_.Write("s.mp3", SilentFrames(kL3_128, 40))), VEK_MP3_OK);
    mp3_.bOutputClosed = TRUE;
    EXPECT_EQ(vekMP3DecodeChunk(&mp3_), VEK_MP3_END);
    EXPECT_EQ(mp3_.dwFrame, 0u);
}

TEST_F(Mp3Stream, NothingIsDecodedWithoutALoadedFile) {
    EXPECT_EQ(vekMP3DecodeChunk(&mp3_), VEK_MP3_END);
    EXPECT_EQ(vekMP3ReadChunk(&mp3_), VEK_MP3_E_READ);
    EXPECT_FALSE(vekMP3SeekRaw(&mp3_, 0));
}

TEST_F(Mp3Stream, RefillMovesTheRestToTheFrontAndReadsBehindIt) {
    Bytes file = SilentFrames(kL3_128, 300);
    ASSERT_EQ(Load(dir_.Write("s.mp3", file)), VEK_MP3_OK);
    ASSERT_EQ(mp3_.dwInputAvail, (DWORD)VEK_MP3_INPUT_SIZE);

    // Enough left: nothing happens.
    mp3_.dwInputPos = VEK_MP3_INPUT_SIZE - VEK_MP3_REFILL;
    mp3_.dwInputAvail = VEK_MP3_REFILL;
    EXPECT_EQ(vekMP3ReadChunk(&mp3_), VEK_MP3_OK);
    EXPECT_EQ(mp3_.dwInputPos, (DWORD)(VEK_MP3_INPUT_SIZE - VEK_MP3_REFILL));

    // One byte short of the threshold: the rest moves to the front and the file fills the buffer.
    mp3_.dwInputPos = VEK_MP3_INPUT_SIZE - VEK_MP3_REFILL + 1;
    mp3_.dwInputAvail = VEK_MP3_REFILL - 1;
    EXPECT_EQ(vekMP3ReadChunk(&mp3_), VEK_MP3_OK);
    EXPECT_EQ(mp3_.dwInputPos, 0u);
    EXPECT_EQ(mp3_.dwInputAvail, (DWORD)VEK_MP3_INPUT_SIZE);
    EXPECT_EQ(mp3_.dwFileOffset, (DWORD)(2 * VEK_MP3_INPUT_SIZE - VEK_MP3_REFILL + 1));
    EXPECT_EQ(memcmp(mp3_.pInput, file.data() + VEK_MP3_INPUT_SIZE - VEK_MP3_REFILL + 1,
                     VEK_MP3_INPUT_SIZE),
              0);

    // Nothing left in the buffer and little in the file: all of it comes.
    mp3_.dwFileOffset = (DWORD)file.size() - 100;
    mp3_.dwInputAvail = 0;
    EXPECT_EQ(vekMP3ReadChunk(&mp3_), VEK_MP3_OK);
    EXPECT_EQ(mp3_.dwInputAvail, 100u);
    EXPECT_EQ(mp3_.dwFileOffset, (DWORD)file.size());
}

TEST_F(Mp3Stream, AFileThatGoesAwayEndsDecoding) {
    std::string path = dir_.Write("s.mp3", SilentFrames(kL3_128, 300));
    ASSERT_EQ(Load(path), VEK_MP3_OK);
    ASSERT_EQ(vekMP3DecodeChunk(&mp3_), VEK_MP3_OK);
    std::filesystem::remove(path);
    // What is still in the input is decoded; then the refill fails and decoding ends.
    int code = VEK_MP3_OK;
    for (int i = 0; i < 20 && code == VEK_MP3_OK; ++i)
        code = vekMP3DecodeChunk(&mp3_);
    EXPECT_EQ(code, VEK_MP3_END);
    mp3_.dwInputAvail = 0;
    EXPECT_EQ(vekMP3ReadChunk(&mp3_), VEK_MP3_E_OPEN);
}

TEST_F(Mp3Stream, SeekPlacesTheNextReadAtThatFrame) {
    ASSERT_EQ(Load(dir_.Write("s.mp3", SilentFrames(kL3_48k, 300))), VEK_MP3_OK);
    ASSERT_EQ(mp3_.dwFrames, 300u);
    ASSERT_TRUE(vekMP3SeekRaw(&mp3_, 100));
    EXPECT_EQ(mp3_.dwFrame, 100u);
    EXPECT_EQ(mp3_.dwFileOffset, 100u * 384);
    EXPECT_EQ(mp3_.dwInputAvail, 0u);
    Bytes pcm = DecodeAll();
    EXPECT_EQ(pcm.size(), 200 * kMonoFrame);
    EXPECT_EQ(mp3_.dwFrame, 300u);
}

TEST_F(Mp3Stream, SeekCountsFromTheFirstFrame) {
    Bytes junk(333, 0x00);
    ASSERT_EQ(
        Load(dir_.Write("s.mp3", Concat({Id3v2(1000, 'x'), junk, SilentFrames(kL3_48k, 50)}))),
        VEK_MP3_OK);
    // Seeking before the first decode forgets the bytes that were to be skipped.
    ASSERT_TRUE(vekMP3SeekRaw(&mp3_, 10));
    EXPECT_EQ(mp3_.dwFileOffset, 1010u + 333 + 10 * 384);
    EXPECT_EQ(mp3_.dwSkip, 0u);
    EXPECT_EQ(DecodeAll().size(), 40 * kMonoFrame);
}

TEST_F(Mp3Stream, SeekOutsideTheFileIsRefused) {
    ASSERT_EQ(Load(dir_.Write("s.mp3", SilentFrames(kL3_48k, 20))), VEK_MP3_OK);
    for (int frame : {-1, 20, 1 << 30}) {
        EXPECT_FALSE(vekMP3SeekRaw(&mp3_, frame)) << frame;
        EXPECT_EQ(mp3_.dwFrame, 0u);
    }
    EXPECT_TRUE(vekMP3SeekRaw(&mp3_, 19));
    EXPECT_EQ(DecodeAll().size(), kMonoFrame);
}

// After a seek into a real stream the decoder finds its footing again: once the bit reservoir
// and the filter history are rebuilt, the PCM is that of the same frames decoded straight.
TEST_F(Mp3Stream, SeekIntoARealStreamResumesThatStream) {
    std::string path = TestStream("l3-he_48khz.bit");
    ASSERT_EQ(Load(path), VEK_MP3_OK);
    Bytes straight = DecodeAll();
    ASSERT_TRUE(vekMP3SeekRaw(&mp3_, 100));
    Bytes seeked = DecodeAll();
    const size_t settle = 20 * kMonoFrame;
    ASSERT_GT(seeked.size(), settle);
    size_t tail = seeked.size() - settle;
    ASSERT_GE(straight.size(), tail);
    EXPECT_TRUE(std::equal(seeked.end() - (long)tail, seeked.end(), straight.end() - (long)tail));
    size_t framesAfterSeek = (mp3_.dwFrames - 100) * kMonoFrame;
    EXPECT_LE(seeked.size(), framesAfterSeek);
}

TEST_F(Mp3Stream, DecoderOptionsChangeTheOutput) {
    ASSERT_EQ(Load(dir_.Write("s.mp3", SilentFrames(kL3_128, 24))), VEK_MP3_OK);
    constexpr int kMonoMix = 1, kHalfRate = 1;
    ASSERT_TRUE(vekMP3DecoderOptions(&mp3_, kHalfRate, kMonoMix, 8000));
    EXPECT_EQ(mp3_.pFormat->nChannels, 1);
    EXPECT_EQ(mp3_.pFormat->nSamplesPerSec, 22050u);
    EXPECT_EQ(DecodeAll().size(), 24 * kStereoFrame / 4);
    // Options the decoder refuses leave the ones before in place.
    EXPECT_FALSE(vekMP3DecoderOptions(&mp3_, 7, 0, 24000));
    EXPECT_FALSE(vekMP3DecoderOptions(&mp3_, 0, 0, 10));
    EXPECT_EQ(mp3_.nReduction, kHalfRate);
    EXPECT_EQ(mp3_.pFormat->nChannels, 1);
    ASSERT_TRUE(vekMP3SeekRaw(&mp3_, 0));
    EXPECT_EQ(DecodeAll().size(), 24 * kStereoFrame / 4);
}

// Damaged copies of a real stream: every one loads or is refused cleanly, and decodes to its end.
TEST_F(Mp3Stream, DamagedStreamsDecodeToTheirEnd) {
    Bytes original = ReadBytes(TestStream("l3-si_huff.bit"));
    ASSERT_FALSE(original.empty());
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 24; ++round) {
        Bytes damaged = original;
        if (round % 3 == 0) damaged.resize(next() % damaged.size());
        for (int flips = 0; flips < 40 && !damaged.empty(); ++flips)
            damaged[next() % damaged.size()] ^= (uint8_t)(1u << (next() % 8));
        int code = Load(dir_.Write("d.mp3", damaged));
        ASSERT_TRUE(code == VEK_MP3_OK || code == VEK_MP3_E_NOHEADER) << code;
        if (code == VEK_MP3_OK) DecodeAll();
    }
}

} // namespace
