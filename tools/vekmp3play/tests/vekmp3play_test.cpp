// vekmp3play from the command line: what it plays reaches the device byte for byte as vekmp3dec
// decodes it, for files and play-lists, and failures end with the documented exit codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>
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
    VekMp3Play() {
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("vekmp3play-test-" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    ~VekMp3Play() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Runs the tool without a terminal on its input; its exit code.
    int Play(const std::string& arguments, const std::string& environment = "") {
        std::string command = environment + " \"" + VEKMP3PLAY_PATH + "\" " + arguments +
                              " </dev/null 2>\"" + (dir_ / "stderr.txt").string() + "\"";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
        EXPECT_EQ(std::system(command.c_str()), 0) << file;
        return ReadBytes(out);
    }
    std::string FileDevice() { return "\"file:'" + (dir_ / "played.raw").string() + "',raw\""; }
    std::string Copy(const char* stream, const char* name) {
        fs::copy_file(Stream(stream), dir_ / name);
        return (dir_ / name).string();
    }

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
