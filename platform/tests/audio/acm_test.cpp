// The compression manager: its version and metrics, format suggestions, and PCM conversions of
// rate, channels and sample size through a stream.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>
#include <msacm.h>

#include "support/audio_device.h"

#include <atomic>
#include <thread>

using namespace audiotest;

namespace {

// Tests drive the audio compression manager with NULL driver handles and build PCM formats with
// PcmFormat from the shared audio support. The suggestion and conversion tests take their cases
// from tables, and each case's "what" field becomes the test's name. A conversion goes through the
// whole life of a stream: open, size query, header prepare, convert, unprepare, close, and a
// second close that finds the handle gone. The last test opens a stream many times, and each time
// two threads close it at once.
TEST(AcmTest, VersionIsNewerThanThreeFifty) {
    DWORD version = acmGetVersion();
    // The high word holds the major version in its high byte and the minor version in its low
    // byte, so 0x0400 or more means 4.00 or later.
    EXPECT_GE(HIWORD(version), 0x0400u);
    DWORD size = 0;
    ASSERT_EQ(acmMetrics(NULL, ACM_METRIC_MAX_SIZE_FORMAT, &size), (MMRESULT)MMSYSERR_NOERROR);
    // The voice clips' format blocks are allocated at this size and hold TrueSpeech's 50 bytes.
    EXPECT_GE(size, 50u);
    // An index outside the known metrics is refused rather than answered.
    EXPECT_EQ(acmMetrics(NULL, 9999, &size), (MMRESULT)MMSYSERR_NOTSUPPORTED);
}

// One suggestion case: keep names, as ACM_FORMATSUGGESTF flags, the fields of asked that the
// suggestion must hold to, and expected is compared with the result byte for byte.
struct SuggestCase {
    const char* what;
    DWORD keep;
    WAVEFORMATEX asked, expected;
};

class AcmSuggestTest : public ::testing::TestWithParam<SuggestCase> {};

TEST_P(AcmSuggestTest, SuggestsTheFormatAsked) {
    WAVEFORMATEX source = PcmFormat(22050, 2, 16);
    // The destination starts as the asked format because acmFormatSuggest reads the kept fields
    // from the destination it is given.
    WAVEFORMATEX suggested = GetParam().asked;
    ASSERT_EQ(acmFormatSuggest(NULL, &source, &suggested, sizeof(suggested), GetParam().keep),
              (MMRESULT)MMSYSERR_NOERROR);
    // The whole structure is compared, cbSize included, so a field of asked that was not meant to
    // be kept would show up here.
    EXPECT_EQ(memcmp(&suggested, &GetParam().expected, sizeof(WAVEFORMATEX)), 0);
}

// With no flags the source itself is suggested. In eight_bits only the sample size and tag are
// kept from asked, so its rate of 1 and single channel are dropped and the 22050 Hz stereo source
// is expected with 8 bits.
INSTANTIATE_TEST_SUITE_P(
    Formats, AcmSuggestTest,
    ::testing::Values(SuggestCase{"same_as_source", 0, {}, PcmFormat(22050, 2, 16)},
                      SuggestCase{"voice_rate_mono", ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC,
                                  PcmFormat(8000, 1, 16), PcmFormat(8000, 1, 16)},
                      SuggestCase{"eight_bits", ACM_FORMATSUGGESTF_WBITSPERSAMPLE | ACM_FORMATSUGGESTF_WFORMATTAG,
                                  PcmFormat(1, 1, 8), PcmFormat(22050, 2, 8)}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(AcmTest, CompressedFormatsHaveNoCodecYet) {
    WAVEFORMATEX pcm = PcmFormat(8000, 1, 16);
    // Fields in order: tag, channels, rate, average bytes per second, block align, bits per sample
    // and extra size; no codec here handles this tag.
    WAVEFORMATEX speech = {34, 1, 8000, 1067, 32, 1, 0};
    EXPECT_EQ(acmFormatSuggest(NULL, &pcm, &speech, sizeof(speech), ACM_FORMATSUGGESTF_WFORMATTAG),
              (MMRESULT)ACMERR_NOTPOSSIBLE);
    // The query flag only asks whether such a stream could be opened, so no handle pointer is
    // passed.
    EXPECT_EQ(acmStreamOpen(NULL, NULL, &pcm, &speech, NULL, 0, 0, ACM_STREAMOPENF_QUERY),
              (MMRESULT)ACMERR_NOTPOSSIBLE);
    // Identical PCM on both sides needs no codec, so the query succeeds.
    EXPECT_EQ(acmStreamOpen(NULL, NULL, &pcm, &pcm, NULL, 0, 0, ACM_STREAMOPENF_QUERY),
              (MMRESULT)MMSYSERR_NOERROR);
}

// One conversion case: in is fed whole as the source buffer, and out is the exact output, whose
// length the size query must also report.
struct ConvertCase {
    const char* what;
    WAVEFORMATEX from, to;
    Bytes in, out;
};

// Each sample is stored little-endian, low byte first: 300 (0x012C) gives 2C 01 and -2 gives FE
// FF.
Bytes Samples16(std::initializer_list<int16_t> values) {
    Bytes b;
    for (int16_t v : values) b.push_back((uint8_t)v), b.push_back((uint8_t)((uint16_t)v >> 8));
    return b;
}

class AcmConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(AcmConvertTest, ConvertsAWholeBuffer) {
    const ConvertCase& c = GetParam();
    WAVEFORMATEX from = c.from, to = c.to;
    HACMSTREAM stream = nullptr;
    ASSERT_EQ(acmStreamOpen(&stream, NULL, &from, &to, NULL, 0, 0, ACM_STREAMOPENF_NONREALTIME),
              (MMRESULT)MMSYSERR_NOERROR);
    DWORD size = 0;
    // Given a source length, the stream reports the destination bytes it needs; this must equal
    // the expected output exactly.
    ASSERT_EQ(acmStreamSize(stream, (DWORD)c.in.size(), &size, ACM_STREAMSIZEF_SOURCE), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(size, c.out.size());
    // The output starts filled with 0xAA, so any byte the conversion leaves unwritten will differ
    // from the expected output.
    Bytes in = c.in, out(size, 0xAA);
    ACMSTREAMHEADER header = {};
    header.cbStruct = sizeof(header);
    header.pbSrc = in.data();
    header.cbSrcLength = (DWORD)in.size();
    header.pbDst = out.data();
    header.cbDstLength = (DWORD)out.size();
    // A header that was never prepared is refused before any conversion is attempted.
    EXPECT_EQ(acmStreamConvert(stream, &header, 0), (MMRESULT)ACMERR_UNPREPARED);
    ASSERT_EQ(acmStreamPrepareHeader(stream, &header, 0), (MMRESULT)MMSYSERR_NOERROR);
    // Block alignment converts only whole source blocks; every input here is made of whole
    // samples, so all of it must be used.
    ASSERT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_TRUE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
    EXPECT_EQ(header.cbSrcLengthUsed, in.size());
    EXPECT_EQ(header.cbDstLengthUsed, c.out.size());
    EXPECT_EQ(out, c.out);
    ASSERT_EQ(acmStreamUnprepareHeader(stream, &header, 0), (MMRESULT)MMSYSERR_NOERROR);
    ASSERT_EQ(acmStreamClose(stream, 0), (MMRESULT)MMSYSERR_NOERROR);
    // The first close ends the handle, so closing it again reports an invalid handle.
    EXPECT_EQ(acmStreamClose(stream, 0), (MMRESULT)MMSYSERR_INVALHANDLE);
}

// stereo_mixed_to_mono averages each pair: (100+300)/2 = 200 and (-50-150)/2 = -100. halved_rate
// keeps every other sample, 10 and 30. doubled_rate inserts the midpoint, giving 0, 50, 100, and
// repeats the last sample, 100. The 8-bit case takes the high byte and adds 128: 0 gives 128,
// 32767 gives 127+128 = 255, and -32768 gives -128+128 = 0.
INSTANTIATE_TEST_SUITE_P(
    Conversions, AcmConvertTest,
    ::testing::Values(
        ConvertCase{"unchanged", PcmFormat(8000, 1, 16), PcmFormat(8000, 1, 16), Samples16({1, -2, 300}),
                    Samples16({1, -2, 300})},
        ConvertCase{"stereo_mixed_to_mono", PcmFormat(8000, 2, 16), PcmFormat(8000, 1, 16),
                    Samples16({100, 300, -50, -150}), Samples16({200, -100})},
        ConvertCase{"mono_to_stereo", PcmFormat(8000, 1, 16), PcmFormat(8000, 2, 16), Samples16({7, -9}),
                    Samples16({7, 7, -9, -9})},
        ConvertCase{"halved_rate", PcmFormat(16000, 1, 16), PcmFormat(8000, 1, 16), Samples16({10, 20, 30, 40}),
                    Samples16({10, 30})},
        ConvertCase{"doubled_rate", PcmFormat(8000, 1, 16), PcmFormat(16000, 1, 16), Samples16({0, 100}),
                    Samples16({0, 50, 100, 100})},
        ConvertCase{"sixteen_to_eight_bits", PcmFormat(8000, 1, 16), PcmFormat(8000, 1, 8),
                    Samples16({0, 32767, -32768}), Bytes{128, 255, 0}}),
    [](const auto& info) { return std::string(info.param.what); });

// Two threads closing one stream at once: one closes it, the other is told the handle is gone, and
// the stream is freed once (a sanitizer run catches a second free). Many rounds, so the two calls
// overlap in some of them; the answer must not depend on which do.
TEST(AcmTest, AStreamClosedByTwoThreadsAtOnceClosesOnce) {
    WAVEFORMATEX pcm = PcmFormat(8000, 1, 16);
    for (int round = 0; round < 100; ++round) {
        HACMSTREAM stream = nullptr;
        ASSERT_EQ(acmStreamOpen(&stream, NULL, &pcm, &pcm, NULL, 0, 0, 0), (MMRESULT)MMSYSERR_NOERROR);
        // Each caller bumps this and spins until both have done so, so the two closes start as
        // close together as scheduling allows.
        std::atomic<int> ready{0};
        // Each caller writes only its own slot, and the slots are read only after join.
        MMRESULT results[2] = {};
        auto close = [&](int i) {
            ++ready;
            while (ready < 2) {
            }
            results[i] = acmStreamClose(stream, 0);
        };
        std::thread other(close, 1);
        // The test thread itself is caller 0 and the new thread is caller 1.
        close(0);
        other.join();
        // Exactly one close succeeds and exactly one is told the handle is invalid, in every
        // round.
        EXPECT_EQ((results[0] == MMSYSERR_NOERROR) + (results[1] == MMSYSERR_NOERROR), 1) << "round " << round;
        EXPECT_EQ((results[0] == MMSYSERR_INVALHANDLE) + (results[1] == MMSYSERR_INVALHANDLE), 1)
            << "round " << round;
    }
}

} // namespace
