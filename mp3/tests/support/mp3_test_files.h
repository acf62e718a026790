// Files the MP3 library tests read: a private temporary folder, the MPEG audio test streams and
// streams built on the spot.
#pragma once

#include <vektest_support.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mp3test {

using Bytes = std::vector<uint8_t>;

// A folder of its own for one test, removed with the object.
class TempDir {
public:
    std::string Path(const std::string& name) const;
    // Writes the file and returns its path.
    std::string Write(const std::string& name, const Bytes& bytes) const;
    std::string WriteText(const std::string& name, const std::string& text) const;

private:
    vektest::TempFolder folder_{"vekmp3-test"};
    std::filesystem::path dir_ = folder_.path();
};

// A test stream of the shared MPEG audio set, by file name.
std::string TestStream(const std::string& name);
Bytes ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);

// Frames of silence: the four header bytes (padding bit cleared) followed by zero bytes. Every
// frame of a constant-rate stream whose rate needs padding gets its padding slot the way
// encoders hand them out, so the stream has its exact mean frame length.
Bytes SilentFrames(uint32_t header, int count);
// Bytes of one frame for the header, padding slot included when the header sets it.
int FrameBytes(uint32_t header);

// The 128-byte ID3v1 block.
Bytes Id3v1(const std::string& title, const std::string& artist, const std::string& album,
            const std::string& year, const std::string& comment, uint8_t genre);
// An ID3v2.3 tag whose body (filler bytes, which may look like frame syncs) is `body` bytes.
Bytes Id3v2(size_t body, uint8_t filler);

Bytes Concat(std::initializer_list<Bytes> parts);

// 16-bit PCM comparison: the peak signal-to-noise ratio in dB (infinity when equal).
double Psnr(const Bytes& a, const Bytes& b);

} // namespace mp3test
