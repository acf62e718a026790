// The MP3 tests' private folder and the test streams they read.
#include "mp3_test_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "mpeg_decoder.h"

namespace mp3test {

std::string TempDir::Path(const std::string& name) const {
    // std::filesystem joins the name to the folder with the platform's separator.
    return (dir_ / name).string();
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
    std::string path = Path(name);
    // A file of the same name is overwritten.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return path;
}

std::string TempDir::WriteText(const std::string& name, const std::string& text) const {
    return Write(name, Bytes(text.begin(), text.end()));
}

std::string TestStream(const std::string& name) {
    return std::string(MP3_TESTDATA_DIR) + "/" + name;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives empty Bytes.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
    Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

namespace {

vek::mp3::FrameHeader Parse(uint32_t header) {
    // The header is split most significant byte first, the order in which it stands in a stream.
    const uint8_t bytes[4] = {(uint8_t)(header >> 24), (uint8_t)(header >> 16),
                              (uint8_t)(header >> 8), (uint8_t)header};
    vek::mp3::FrameHeader h = {};
    vek::mp3::ParseFrameHeader(bytes, &h);
    return h;
}

void PutHeader(Bytes& out, uint32_t header) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(header >> shift));
}

} // namespace

int FrameBytes(uint32_t header) {
    return vek::mp3::HeaderFrameSize(Parse(header));
}

Bytes SilentFrames(uint32_t header, int count) {
    constexpr uint32_t kPaddingBit = 0x200;
    // With the padding bit cleared, h describes the unpadded frame, and each frame below decides
    // its own padding.
    header &= ~kPaddingBit;
    vek::mp3::FrameHeader h = Parse(header);
    // Slots per frame as a fraction: whole part the frame size, the rest handed out as padding.
    int slot = vek::mp3::HeaderPaddingSlot(h);
    int64_t numerator =
        (int64_t)vek::mp3::HeaderSamplesPerFrame(h) / 8 * vek::mp3::HeaderBitrate(h) / slot;
    int64_t rate = vek::mp3::HeaderSampleRate(h);
    int64_t remainder = 0;
    Bytes out;
    for (int i = 0; i < count; ++i) {
        remainder += numerator % rate;
        // The fraction accumulates like an encoder's. For example, with a remainder of 42300 and a
        // rate of 44100, frame 1 reaches 42300 and gets no padding. Frame 2 reaches 84600, so it
        // gets padding and leaves 40500.
        bool pad = remainder >= rate;
        if (pad) remainder -= rate;
        size_t start = out.size();
        PutHeader(out, pad ? header | kPaddingBit : header);
        // resize zero-fills the body behind the header, so the frame carries silence.
        out.resize(start + (size_t)vek::mp3::HeaderFrameSizeNoPadding(h) + (pad ? slot : 0));
    }
    return out;
}

Bytes Id3v1(const std::string& title, const std::string& artist, const std::string& album,
            const std::string& year, const std::string& comment, uint8_t genre) {
    // Blanks pre-fill the block, so shorter texts end up space-padded. put truncates longer ones
    // to the field width, with no terminator written.
    Bytes tag(128, ' ');
    memcpy(tag.data(), "TAG", 3);
    auto put = [&](size_t at, size_t width, const std::string& text) {
        memcpy(tag.data() + at, text.data(), std::min(width, text.size()));
    };
    put(3, 30, title);
    put(33, 30, artist);
    put(63, 30, album);
    put(93, 4, year);
    put(97, 30, comment);
    tag[127] = genre;
    return tag;
}

Bytes Id3v2(size_t body, uint8_t filler) {
    Bytes tag = {'I', 'D', '3', 3, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back((uint8_t)((body >> shift) & 0x7F));
    tag.resize(tag.size() + body, filler);
    return tag;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

double Psnr(const Bytes& a, const Bytes& b) {
    // Only the shorter input's whole 16-bit samples are compared, so an odd trailing byte is
    // ignored.
    size_t samples = std::min(a.size(), b.size()) / 2;
    double error = 0;
    for (size_t i = 0; i < samples; ++i) {
        int16_t x, y;
        memcpy(&x, &a[2 * i], 2);
        memcpy(&y, &b[2 * i], 2);
        error += (double)(x - y) * (x - y);
    }
    // A zero error, including when there are no samples at all, gives infinity instead of a
    // division by zero.
    if (error == 0) return std::numeric_limits<double>::infinity();
    // The formula is peak² × samples / summed error, which is peak² over the mean squared error.
    return 10 * std::log10(32767.0 * 32767.0 * (double)samples / error);
}

} // namespace mp3test
