// vekmp3dec against the reference decodings of the MPEG audio test streams.
#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// A file that cannot be opened yields an empty vector, because the stream then reads nothing.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares only the overlapping 16-bit samples, in native byte order, as a peak signal-to-noise
// ratio in dB against full scale 32767. If every sample is off by 1, this gives 10*log10(32767^2),
// about 90.3 dB, which is below the 96 the reference test needs.
double Psnr(const Bytes& a, const Bytes& b) {
    size_t samples = std::min(a.size(), b.size()) / 2;
    double error = 0;
    for (size_t i = 0; i < samples; ++i) {
        int16_t x, y;
        memcpy(&x, &a[2 * i], 2);
        memcpy(&y, &b[2 * i], 2);
        error += (double)(x - y) * (x - y);
    }
    // Identical samples, or no overlapping samples at all, give infinity instead of a division by
    // zero.
    if (error == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(32767.0 * 32767.0 * (double)samples / error);
}

class VekMp3Dec : public ::testing::Test {
protected:
    VekMp3Dec() : dir_(temp_.path()) {}

    // Runs the tool; true when it exits with 0.
    bool Run(const std::string& arguments) {
        // The tool's path is quoted and its standard error is redirected into the test's folder,
        // so each Run overwrites the stderr.txt of the one before; only an exit code of 0 counts
        // as success.
        std::string command = std::string("\"") + VEKMP3DEC_PATH + "\" " + arguments + " 2>\"" +
                              (dir_ / "stderr.txt").string() + "\"";
        return std::system(command.c_str()) == 0;
    }
    std::string Stderr() {
        Bytes bytes = ReadBytes(dir_ / "stderr.txt");
        return std::string(bytes.begin(), bytes.end());
    }
    static std::string Stream(const std::string& name) {
        return std::string(MP3_TESTDATA_DIR) + "/" + name;
    }
    std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

    // Declared before dir_, so it already exists when the constructor copies its path.
    vektest::TempFolder temp_{"vekmp3dec-test"};
    fs::path dir_;
};

struct ReferenceCase {
    const char* stream;
    const char* description; // what the tool reports about it
};

class VekMp3DecReference : public VekMp3Dec, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(VekMp3DecReference, MatchesTheReferencePcm) {
    // Each case has a .bit stream and a .pcm reference under the same name in the test data
    // folder.
    std::string stream = Stream(std::string(GetParam().stream) + ".bit");
    ASSERT_TRUE(Run("-o " + Quoted(dir_ / "out.pcm") + " \"" + stream + "\"")) << Stderr();
    Bytes pcm = ReadBytes(dir_ / "out.pcm");
    Bytes reference = ReadBytes(Stream(std::string(GetParam().stream) + ".pcm"));
    // The decoding must have exactly the reference's length and stay above 96 dB in PSNR over all
    // of it.
    EXPECT_EQ(pcm.size(), reference.size());
    EXPECT_GT(Psnr(pcm, reference), 96.0);
    // The description has to appear word for word in the line the tool writes to standard error.
    EXPECT_NE(Stderr().find(GetParam().description), std::string::npos) << Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Streams, VekMp3DecReference,
    ::testing::Values(ReferenceCase{"l3-compl", "Layer III, 48000 Hz, mono, 64 kbit/s"},
                      ReferenceCase{"l3-test45", "Layer III, 22050 Hz, joint stereo, 160 kbit/s"},
                      ReferenceCase{"M2L3_compl24", "Layer III, 24000 Hz, mono, 128 kbit/s"},
                      // Switches between mono and stereo: each frame comes out as coded.
                      ReferenceCase{"l3-he_mode", "Layer III, 44100 Hz, mono, 128 kbit/s"},
                      ReferenceCase{"l2-test32", "Layer II, 24000 Hz, stereo, 128 kbit/s"},
                      ReferenceCase{"ILL2_layer1", "Layer I, 44100 Hz, stereo, 384 kbit/s"}),
    [](const auto& info) {
        // Test names come from stream names, with punctuation turned into underscores: "l3-compl"
        // becomes "l3_compl".
        std::string name = info.param.stream;
        for (char& ch : name)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return name;
    });

TEST_F(VekMp3Dec, WritesTheSamePcmToStandardOutput) {
    std::string stream = "\"" + Stream("l3-compl.bit") + "\"";
    ASSERT_TRUE(Run("-o " + Quoted(dir_ / "file.pcm") + " " + stream));
    // The second run writes to standard output through the shell's redirection, and its bytes must
    // equal those of the -o file.
    ASSERT_TRUE(Run(stream + " >" + Quoted(dir_ / "stdout.pcm")));
    Bytes file = ReadBytes(dir_ / "file.pcm");
    EXPECT_FALSE(file.empty());
    EXPECT_TRUE(file == ReadBytes(dir_ / "stdout.pcm"));
}

// The bit rate of this stream changes every ten frames: the count is of frames, not of bytes.
TEST_F(VekMp3Dec, ReportsTheFrameCount) {
    ASSERT_TRUE(Run("-o " + Quoted(dir_ / "out.pcm") + " \"" + Stream("l3-he_48khz.bit") + "\""));
    // A substring match, so it also matches the "150 frames decoded" summary line.
    EXPECT_NE(Stderr().find("150 frames"), std::string::npos) << Stderr();
}

TEST_F(VekMp3Dec, FailsOnWhatItCannotDecode) {
    // A text file with no MPEG frame in it at all.
    std::ofstream(dir_ / "text.mp3") << "no audio in here\n";
    EXPECT_FALSE(Run(Quoted(dir_ / "text.mp3") + " >" + Quoted(dir_ / "a.pcm")));
    EXPECT_FALSE(Run("\"" + Stream("l3-nonstandard-small.bit") + "\" >" + Quoted(dir_ / "b.pcm")));
    EXPECT_FALSE(Run(Quoted(dir_ / "absent.mp3") + " >" + Quoted(dir_ / "c.pcm")));
    // No arguments, an unknown option, and an output file in a folder that does not exist must all
    // fail too.
    EXPECT_FALSE(Run(""));
    EXPECT_FALSE(Run("-x " + Quoted(dir_ / "text.mp3")));
    EXPECT_FALSE(Run("-o " + Quoted(dir_ / "no" / "such" / "out.pcm") + " \"" +
                     Stream("l3-compl.bit") + "\""));
}

} // namespace
