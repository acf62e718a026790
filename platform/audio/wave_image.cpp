// Reading a RIFF WAVE image (from a file or memory) into its format and samples.
#include "wave_image.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace platform::audio {
namespace {

// Sounds are short; anything larger is not one PlaySound should hold in memory.
constexpr size_t kLargestImage = 256u << 20;
constexpr uint32_t kLargestFormat = 4096;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

bool isTag(const uint8_t* p, const char* tag) { return memcmp(p, tag, 4) == 0; }

} // namespace

bool parseWaveImage(const uint8_t* image, size_t size, WaveSound* sound) {
    if (!image || size < 12 || !isTag(image, "RIFF") || !isTag(image + 8, "WAVE")) return false;
    // The form ends where its header says, or where the image does.
    size_t end = std::min<size_t>(size, 8 + (size_t)le32(image + 4));
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= end;) {
        const uint8_t* chunk = image + at;
        size_t body = at + 8;
        size_t length = std::min<size_t>(le32(chunk + 4), end - body);
        if (isTag(chunk, "fmt ")) {
            if (length < 16 || length > kLargestFormat) return false;
            sound->format.assign(std::max<size_t>(length, sizeof(WAVEFORMATEX)), 0);
            memcpy(sound->format.data(), image + body, length);
            haveFormat = true;
        } else if (isTag(chunk, "data")) {
            if (!haveFormat) return false;
            sound->data.assign(image + body, image + body + length);
            return true;
        }
        at = body + length + (length & 1); // chunks start on even offsets
    }
    return false;
}

bool parseWaveMemory(const void* image, WaveSound* sound) {
    auto* bytes = static_cast<const uint8_t*>(image);
    if (!bytes || !isTag(bytes, "RIFF")) return false;
    size_t size = 8 + (size_t)le32(bytes + 4);
    return size <= kLargestImage && parseWaveImage(bytes, size, sound);
}

bool loadWaveFile(const char* path, WaveSound* sound) {
    if (!path) return false;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(file, NULL);
    std::vector<uint8_t> image;
    bool ok = size != INVALID_FILE_SIZE && size <= kLargestImage;
    if (ok) {
        image.resize(size);
        DWORD done = 0;
        ok = ReadFile(file, image.data(), size, &done, NULL) && done == size;
    }
    CloseHandle(file);
    return ok && parseWaveImage(image.data(), image.size(), sound);
}

} // namespace platform::audio
