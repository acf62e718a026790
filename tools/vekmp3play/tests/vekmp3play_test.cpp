// vekmp3play from the command line: what it plays reaches the device byte for byte as vekmp3dec
// decodes it, for files and play-lists, to ALSA's file device and, as on a desktop, through ALSA's
// default device to a sound server; failures end with the documented exit codes.
#include <gtest/gtest.h>
#include <sound_server.h>
#include <vektest_support.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Stream(const char* name) { return std::string(MP3_TESTDATA_DIR) + "/" + name; }

class VekMp3Play : public ::testing::Test {
protected:
    VekMp3Play() : folder_("vekmp3play-test"), dir_(folder_.path()) {}

    // Runs the tool without a terminal on its input; its exit code.
    int Play(const std::string& arguments, const std::string& environment = "") {
        std::string command = environment + " \"" + VEKMP3PLAY_PATH + "\" " + arguments +
                              " </dev/null 2>\"" + (dir_ / "stderr.txt").string() + "\"";
        return vektest::runCommand(command);
    }
    std::string Stderr() {
        Bytes bytes = ReadBytes(dir_ / "stderr.txt");
        return std::string(bytes.begin(), bytes.end());
    }
    // What vekmp3dec makes of a file.
    Bytes Decoded(const std::string& file) {
        fs::path out = dir_ / "decoded.pcm";
        std::string command = std::string("\"") + VEKMP3DEC_PATH + "\" -o \"" + out.string() + "\" \"" + file +
                              "\" 2>/dev/null";
        EXPECT_EQ(vektest::runCommand(command), 0) << file;
        return ReadBytes(out);
    }
    std::string FileDevice() { return "\"file:'" + (dir_ / "played.raw").string() + "',raw\""; }
    std::string Copy(const char* stream, const char* name) {
        fs::copy_file(Stream(stream), dir_ / name);
        return (dir_ / name).string();
    }

    vektest::TempFolder folder_;
    fs::path dir_;
};

TEST_F(VekMp3Play, PlaysAFileAsVekmp3decDecodesIt) {
    std::string file = Stream("l3-hecommon.bit");
    ASSERT_EQ(Play("--device " + FileDevice() + " \"" + file + "\""), 0) << Stderr();
    Bytes played = ReadBytes(dir_ / "played.raw");
    EXPECT_FALSE(played.empty());
    EXPECT_EQ(played, Decoded(file));
    EXPECT_NE(Stderr().find("Playing 1/1: "), std::string::npos) << Stderr();
}

TEST_F(VekMp3Play, PlaysAPlayListToItsEnd) {
    Copy("l3-hecommon.bit", "first.mp3");
    Copy("l3-nonstandard-id3v1.bit", "second.MP3");
    std::ofstream(dir_ / "list.m3u") << "#EXTM3U\nfirst.mp3\n#EXTINF:1,comment\nsecond.MP3\nnotes.txt\n";
    // A device of the test's own that keeps what each track plays, one after the other.
    std::ofstream(dir_ / "asoundrc") << "pcm.vekcapture { type file slave.pcm null format raw file \"|cat >>'"
                                     << (dir_ / "played.raw").string() << "'\" }\n";
    std::string environment = "VEK2_AUDIO_CONFIG=\"" + (dir_ / "asoundrc").string() + "\"";
    ASSERT_EQ(Play("--device vekcapture \"" + (dir_ / "list.m3u").string() + "\"", environment), 0) << Stderr();
    Bytes expected = Decoded((dir_ / "first.mp3").string());
    Bytes second = Decoded((dir_ / "second.MP3").string());
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(ReadBytes(dir_ / "played.raw"), expected);
    EXPECT_NE(Stderr().find("Playing 2/2: "), std::string::npos) << Stderr();
}

// What a sound server heard of `expected`, judged: the same bytes in the same order, except that
// each underrun the player reported may have cost one stretch (the server drops what it still
// held when the device restarts). Empty when it holds; otherwise what went wrong.
std::string HeardAsPlayed(const Bytes& heard, const Bytes& expected, int underruns) {
    const size_t kFrame = 4, kAnchor = 64;
    size_t h = 0, e = 0;
    int gaps = 0;
    while (h < heard.size()) {
        if (e < expected.size() && std::equal(heard.begin() + h, heard.begin() + h + kFrame, expected.begin() + e)) {
            h += kFrame, e += kFrame;
            continue;
        }
        // Where what was heard goes on in the sound: past a lost stretch, or nowhere.
        size_t length = std::min(kAnchor, heard.size() - h);
        auto next = std::search(expected.begin() + e, expected.end(), heard.begin() + h, heard.begin() + h + length);
        if (next == expected.end() || (size_t)(next - expected.begin()) % kFrame != 0)
            return "heard a sound at byte " + std::to_string(h) + " that is not next in the play-list";
        e = next - expected.begin();
        ++gaps;
    }
    if (e < expected.size()) ++gaps; // the end was lost
    if (gaps > underruns)
        return "stretches of the sound lost: " + std::to_string(gaps) + ", underruns reported: " +
               std::to_string(underruns) + " (heard " + std::to_string(heard.size()) + " sounding bytes of " +
               std::to_string(expected.size()) + ")";
    return "";
}

int CountOf(const std::string& text, const std::string& line) {
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

struct ServerCase {
    const char* what;
    size_t bytes; // of each file taken from the start of the stream; 0 for all of it
};

void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.what; }

class VekMp3PlayToASoundServer : public VekMp3Play, public ::testing::WithParamInterface<ServerCase> {};

// As on a desktop whose sound server runs: no --device, so ALSA's default device reaches the
// server through ALSA's pulse plug-in. Both streams are 44100 Hz stereo, the sink's own rate, so
// that the server resamples nothing.
TEST_P(VekMp3PlayToASoundServer, PlaysAPlayListThroughTheDefaultDevice) {
    if (!vektest::SoundServer::installed())
        GTEST_SKIP() << "pulseaudio and parec are not installed (scripts/setup installs them)";
    const ServerCase& c = GetParam();
    int index = 0;
    for (const char* stream : {"l3-hecommon.bit", "l2-fl11.bit"}) {
        Bytes bytes = ReadBytes(Stream(stream));
        if (c.bytes && c.bytes < bytes.size()) bytes.resize(c.bytes);
        std::ofstream(dir_ / ("track" + std::to_string(++index) + ".mp3"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }
    std::ofstream(dir_ / "list.m3u") << "track1.mp3\ntrack2.mp3\n";
    vektest::SoundServer server(dir_ / "pulse", 44100);
    ASSERT_TRUE(server.ready()) << "the sound server did not start";
    fs::path heard = dir_ / "heard.raw";
    ASSERT_TRUE(server.record(heard)) << "the sink's monitor cannot be recorded";
    // With debug output, which reports each underrun of the device.
    ASSERT_EQ(Play("\"" + (dir_ / "list.m3u").string() + "\"", "env VEK2_DEBUG=1 " + server.environment()), 0)
        << Stderr();
    EXPECT_NE(Stderr().find("Playing 2/2: "), std::string::npos) << Stderr();
    // What the server still had in hand reaches the monitor, then some silence after it.
    uintmax_t played = fs::file_size(heard);
    EXPECT_TRUE(vektest::waitInRealTime([&] { return fs::file_size(heard) > played + 44100; }, 20));
    server.stopRecording();
    Bytes expected = Decoded((dir_ / "track1.mp3").string());
    Bytes second = Decoded((dir_ / "track2.mp3").string());
    expected.insert(expected.end(), second.begin(), second.end());
    Bytes want = vektest::soundingFrames(expected);
    ASSERT_FALSE(want.empty());
    // Between tracks, and whenever a busy machine keeps it waiting for data, the server plays
    // silence; the sound itself arrives whole and unchanged unless the device ran dry.
    int underruns = CountOf(Stderr(), "waveOut: the sound device ran dry");
    EXPECT_EQ(HeardAsPlayed(vektest::soundingFrames(ReadBytes(heard)), want, underruns), "");
}

// Tracks shorter than the device's buffer never fill it, so the device would not start by itself.
INSTANTIATE_TEST_SUITE_P(Tracks, VekMp3PlayToASoundServer,
                         ::testing::Values(ServerCase{"Whole", 0}, ServerCase{"ShorterThanTheDeviceBuffer", 3000}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(VekMp3Play, AnEntryThatCannotPlayIsReportedAndTheRestPlays) {
    std::string missing = (dir_ / "missing.mp3").string();
    std::string file = Stream("l3-hecommon.bit");
    EXPECT_EQ(Play("--device " + FileDevice() + " \"" + missing + "\" \"" + file + "\""), 2);
    EXPECT_NE(Stderr().find(missing + ": cannot open the file"), std::string::npos) << Stderr();
    EXPECT_EQ(ReadBytes(dir_ / "played.raw"), Decoded(file));
}

TEST_F(VekMp3Play, NoSoundDeviceIsReported) {
    EXPECT_EQ(Play("--device vek_no_such_device \"" + Stream("l3-hecommon.bit") + "\""), 2);
    EXPECT_NE(Stderr().find("Output Failed"), std::string::npos) << Stderr();
    EXPECT_NE(Stderr().find("the sound device cannot play it"), std::string::npos) << Stderr();
}

TEST_F(VekMp3Play, BadCommandLinesAreRefused) {
    for (const char* arguments : {"", "--bogus x.mp3", "--volume 300 x.mp3", "--shuffle --random x.mp3"}) {
        EXPECT_EQ(Play(arguments), 1) << arguments;
        EXPECT_NE(Stderr().find("usage: vekmp3play"), std::string::npos) << arguments;
    }
}

} // namespace
