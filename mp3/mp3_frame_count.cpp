// Counting the frames of a stream header by header: the only count that holds when the bit rate
// changes from frame to frame and no information frame announces one.
#include <memory>

#include "mp3_file.h"
#include "mp3_internal.h"

namespace vek::mp3 {
namespace {

// A window on the file, moved forward as the count walks through it.
class ByteWindow {
public:
    // The window is left uninitialised: only bytes read into it are ever looked at, and a short
    // stream touches one page of it instead of clearing all sixteen.
    ByteWindow(InputFile& file, DWORD end)
        : file_(file), end_(end), data_(new uint8_t[kSize]) {}

    // At least `count` bytes from `offset`, or null when the audio ends before or reading fails.
    const uint8_t* At(DWORD offset, DWORD count) {
        if (offset >= start_ && offset - start_ + count <= size_)
            return data_.get() + offset - start_;
        if (offset >= end_ || end_ - offset < count) return nullptr;
        DWORD want = end_ - offset < kSize ? end_ - offset : kSize;
        if (!file_.ReadAt(offset, data_.get(), want, &size_) || size_ < count) return nullptr;
        start_ = offset;
        return data_.get();
    }

private:
    static constexpr DWORD kSize = 1 << 16;
    InputFile& file_;
    DWORD end_;
    DWORD start_ = 0;
    DWORD size_ = 0;
    std::unique_ptr<uint8_t[]> data_;
};

} // namespace

DWORD CountFrames(InputFile& file, DWORD start, DWORD end, const FrameHeader& first, int freeSize) {
    ByteWindow window(file, end);
    DWORD frames = 0;
    DWORD pos = start;
    while (const uint8_t* bytes = window.At(pos, 4)) {
        FrameHeader h;
        int size = 0;
        if (bytes[0] == 0xFF && ParseFrameHeader(bytes, &h) && SameStream(first, h))
            size = HeaderFrameSize(h, h.bitrateIndex ? 0 : freeSize);
        if (size <= 0) {
            ++pos; // not a frame of this stream: look for the next one
            continue;
        }
        if (end - pos < (DWORD)size) break; // a partial frame at the end plays nothing
        ++frames;
        pos += (DWORD)size;
    }
    return frames;
}

} // namespace vek::mp3
