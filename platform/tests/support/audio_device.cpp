// The audio test helpers: the captured ALSA file device, test signals, the notification recorder.
#include "audio_device.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace audiotest {
namespace {

// Appends one frame as little-endian 16-bit samples, low byte first, and the right sample only for
// two channels, so a mono frame takes two bytes and a stereo one four. Casting to uint16_t before
// the shift keeps the high byte of negative values: -2 (0xFFFE) gives FE then FF.
void WriteFrame(Bytes& out, const WAVEFORMATEX& format, int16_t left, int16_t right) {
    auto put = [&](int16_t v) {
        out.push_back((uint8_t)v);
        out.push_back((uint8_t)((uint16_t)v >> 8));
    };
    put(left);
    if (format.nChannels == 2) put(right);
}

// Frames for `ms` milliseconds, rounded down: 44100 Hz and 10 ms give 441, while 22050 Hz and 1 ms
// give 22. The product is taken before the division, so it must fit a DWORD.
DWORD Frames(const WAVEFORMATEX& format, DWORD ms) { return format.nSamplesPerSec * ms / 1000; }

} // namespace

CapturedOutput::CapturedOutput() {
    // A file device name whose path is the same played.raw that Captured() reads back.
    std::string device = "file:'" + folder_.file("played.raw") + "',raw";
    setenv("VEK2_AUDIO_OUT", device.c_str(), 1);
    VekTestClockManual(TRUE);
}

CapturedOutput::~CapturedOutput() {
    VekTestClockManual(FALSE);
    unsetenv("VEK2_AUDIO_OUT");
}

// Reads the whole file in binary; a missing file gives an empty result, since the failed stream
// yields an empty range.
Bytes CapturedOutput::Captured() const {
    std::ifstream in(folder_.file("played.raw"), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// folder_ is declared before server_, so the folder exists when the server is built in it. ready_
// holds only when both steps work, and recording is not tried once the server is not ready.
ServerOutput::ServerOutput() : server_(folder_.path() / "server", 44100) {
    std::ofstream(folder_.file("asoundrc")) << "pcm.vektestserver { type pulse server \"" << server_.address()
                                            << "\" }\n";
    setenv("VEK2_AUDIO_CONFIG", folder_.file("asoundrc").c_str(), 1);
    setenv("VEK2_AUDIO_OUT", "vektestserver", 1);
    ready_ = server_.ready() && server_.record(folder_.path() / "heard.raw");
}

ServerOutput::~ServerOutput() {
    unsetenv("VEK2_AUDIO_OUT");
    unsetenv("VEK2_AUDIO_CONFIG");
}

Bytes ServerOutput::SoundingHeard() const {
    std::string heard = vektest::readFile(folder_.file("heard.raw"));
    return vektest::soundingFrames(Bytes(heard.begin(), heard.end()));
}

// The error_code overload does not throw: a file not yet made counts as 0 bytes.
size_t ServerOutput::HeardBytes() const {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(folder_.file("heard.raw"), error);
    return error ? 0 : (size_t)size;
}

RecordedInput::RecordedInput(const Bytes& sound) {
    SaveFile(folder_.file("sound.raw"), sound);
    // The file plug-in takes what is read from `infile` (the saved sound) and sends what is
    // written to the null device.
    std::ofstream(folder_.file("asoundrc"))
        << "pcm.vektestrecord { type file slave.pcm null file \"/dev/null\" infile \""
        << folder_.file("sound.raw") << "\" format raw }\n";
    setenv("VEK2_AUDIO_CONFIG", folder_.file("asoundrc").c_str(), 1);
    setenv("VEK2_AUDIO_IN", "vektestrecord", 1);
    VekTestClockManual(TRUE);
}

RecordedInput::~RecordedInput() {
    VekTestClockManual(FALSE);
    unsetenv("VEK2_AUDIO_IN");
    unsetenv("VEK2_AUDIO_CONFIG");
}

MissingInput::MissingInput() { setenv("VEK2_AUDIO_IN", "vek_no_such_device", 1); }
MissingInput::~MissingInput() { unsetenv("VEK2_AUDIO_IN"); }

MissingOutput::MissingOutput() { setenv("VEK2_AUDIO_OUT", "vek_no_such_device", 1); }
MissingOutput::~MissingOutput() { unsetenv("VEK2_AUDIO_OUT"); }

WAVEFORMATEX PcmFormat(DWORD rate, WORD channels, WORD bits) {
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    // Two channels of 16 bits give 4 bytes a frame, and at 44100 Hz 176400 bytes a second; cbSize
    // stays 0.
    f.nBlockAlign = (WORD)(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

Bytes ConstantPcm(const WAVEFORMATEX& format, DWORD ms, int16_t left, int16_t right) {
    Bytes out;
    for (DWORD i = 0; i < Frames(format, ms); ++i) WriteFrame(out, format, left, right);
    return out;
}

Bytes TonePcm(const WAVEFORMATEX& format, DWORD ms, int16_t amplitude) {
    Bytes out;
    for (DWORD i = 0; i < Frames(format, ms); ++i) {
        // The sign flips every 50 frames: frames 0 to 49 hold -amplitude and 50 to 99 +amplitude,
        // a period of 100 frames (441 Hz at 44100 Hz).
        int16_t v = (i / 50) % 2 ? amplitude : (int16_t)-amplitude;
        WriteFrame(out, format, v, v);
    }
    return out;
}

Bytes CountingPcm(const WAVEFORMATEX& format, DWORD ms, uint16_t start) {
    Bytes out;
    for (DWORD i = 0; i < Frames(format, ms); ++i)
        WriteFrame(out, format, (int16_t)(start + i), (int16_t)~(start + i));
    return out;
}

Bytes Concat(std::initializer_list<const Bytes*> parts) {
    Bytes out;
    for (const Bytes* part : parts) out.insert(out.end(), part->begin(), part->end());
    return out;
}

namespace {

// The lowest `bytes` bytes, little-endian: 0x12345678 with 2 bytes gives 78 56.
void PutWord(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back((uint8_t)(value >> (8 * i)));
}

// The stored length excludes the pad byte that an odd body gets, which keeps the next chunk on an
// even offset.
void PutChunk(Bytes& out, const char* id, const Bytes& body) {
    out.insert(out.end(), id, id + 4);
    PutWord(out, (uint32_t)body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
}

} // namespace

Bytes WaveFile(const WAVEFORMATEX& format, const Bytes& data) {
    Bytes fmt;
    PutWord(fmt, format.wFormatTag, 2);
    PutWord(fmt, format.nChannels, 2);
    PutWord(fmt, format.nSamplesPerSec, 4);
    PutWord(fmt, format.nAvgBytesPerSec, 4);
    PutWord(fmt, format.nBlockAlign, 2);
    PutWord(fmt, format.wBitsPerSample, 2);
    // Only cbSize zero bytes follow, not the format's own extra bytes.
    if (format.cbSize) {
        PutWord(fmt, format.cbSize, 2);
        fmt.insert(fmt.end(), format.cbSize, 0);
    }
    Bytes body = {'W', 'A', 'V', 'E'};
    PutChunk(body, "fmt ", fmt);
    PutChunk(body, "data", data);
    // A 16-byte fmt and 100 data bytes give a body of 4 + 24 + 108 = 136 bytes and a file of 144.
    Bytes file;
    PutChunk(file, "RIFF", body);
    return file;
}

bool SaveFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return (bool)out;
}

DWORD_PTR Recorder::Callback() { return reinterpret_cast<DWORD_PTR>(&Recorder::OnNotify); }

// The instance value is the Recorder given to waveOutOpen; notifications can come from another
// thread while the test reads, hence the lock.
void CALLBACK Recorder::OnNotify(HANDLE, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
    auto* self = reinterpret_cast<Recorder*>(instance);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->seen_.push_back({msg, p1});
}

// A copy taken under the lock, so the caller reads it while notifications go on.
std::vector<Notification> Recorder::Seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

int Recorder::Count(UINT msg) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const Notification& seen : seen_) n += seen.msg == msg;
    return n;
}

// The header points into data only after data holds the moved bytes.
Buffer::Buffer(Bytes bytes) : data(std::move(bytes)) {
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = (DWORD)data.size();
}

} // namespace audiotest
