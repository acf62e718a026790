// GIF decoding from memory: the header, then one call per image that returns the frame's colour
// indices in display order, cut to the logical screen. Knows nothing of bitmaps or threads, so the
// load thread, the command-line tool, the tests and the fuzzer share it.
#pragma once

#include "vekimage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vekimage {

struct GifColor {
    uint8_t r = 0, g = 0, b = 0;
};

using GifPalette = std::array<GifColor, 256>;

// What a file may ask for before it is refused; checked before memory is taken.
struct GifLimits {
    uint64_t maxScreenPixels = 64ull << 20; // the logical screen, which viewers compose on
    uint64_t maxFramePixels = 64ull << 20;  // one image as stored (width x height in the file)
    uint64_t maxTotalPixels = 256ull << 20; // all kept frames together
    uint32_t maxFrames = 65536;
};

struct GifScreen {
    int width = 0, height = 0;
    bool globalTable = false;
    int globalColors = 0;
    int backgroundIndex = 0;
    int aspect = 0;
    GifPalette global{};
};

struct GifFrame {
    int left = 0, top = 0;               // offset on the screen
    int fileWidth = 0, fileHeight = 0;   // size as stored
    int width = 0, height = 0;           // the part on the logical screen
    bool interlaced = false;
    int localColors = 0;                 // 0: the global table applies
    int disposal = 0;
    bool userInput = false;
    bool transparent = false;
    int transparentIndex = 0;
    int delay = 0;                       // hundredths of a second
    int codeSize = 0;
    GifPalette palette{};                // local, else global (all black without either)
    int paletteColors = 0;
    bool complete = false;               // every pixel came from the file
    std::string defect;                  // what was wrong with the image data, if anything
    std::vector<uint8_t> pixels;         // width x height, rows top-down, tightly packed
};

enum class GifStatus {
    Frame,     // an image was read into the frame
    End,       // the trailer, or the file ends between blocks
    NotGif,    // no GIF signature
    BadHeader, // the screen descriptor or global table is short
    Truncated, // the file ends inside a block; a partial image is in the frame
    TooLarge,  // the file asks for more than the limits allow
    Stopped,   // the caller asked to stop
};

VEKIMAGE_API const char* gifStatusText(GifStatus status);

class VEKIMAGE_API GifDecoder {
public:
    GifDecoder(const uint8_t* data, size_t size, GifLimits limits = {});

    // Reads the signature, the screen descriptor and the global table; TooLarge for a screen
    // beyond the limits.
    GifStatus readHeader();
    const GifScreen& screen() const { return screen_; }

    // Reads blocks up to and including the next image. `stop` is asked before each block; while
    // pixels are decoded, `chunk` (when set) is called after every `chunkPixels` pixels and ends
    // the decoding by returning false.
    GifStatus next(GifFrame& frame);
    std::function<bool()> stop;
    std::function<bool()> chunk;
    size_t chunkPixels = 0;

    bool loopInfo() const { return loopInfo_; }
    int loopCount() const { return loopCount_; }
    int imagesRead() const { return images_; }

private:
    bool take(size_t n, const uint8_t*& at);
    // The next sub-block of a data stream: its length with `body` at its bytes, 0 at the block
    // terminator, -1 when the input ends first.
    int takeSubBlock(const uint8_t*& body);
    bool skipSubBlocks();
    bool readExtension();
    GifStatus readImage(GifFrame& frame);
    GifStatus decodePixels(GifFrame& frame);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    GifLimits limits_;
    GifScreen screen_;
    uint64_t keptPixels_ = 0;
    int images_ = 0;
    bool loopInfo_ = false;
    bool appSeen_ = false;
    int loopCount_ = 0;
    // The graphic control extension waiting for the next image.
    bool control_ = false;
    int disposal_ = 0, delay_ = 0, transparentIndex_ = 0;
    bool userInput_ = false, transparent_ = false;
    std::vector<uint8_t> codes_; // the image's sub-blocks joined
    std::vector<uint8_t> linear_; // pixels in the order they are stored
};

// Decodes one image's LZW data (sub-blocks already joined) into `out`, which must have 8 bytes of
// slack past outSize. `defect` names the first fault met; decoding ends there.
struct LzwResult {
    size_t written = 0;
    bool ended = false; // the end code was met
    bool stopped = false;
    std::string defect;
};
VEKIMAGE_API LzwResult decodeLzw(int codeSize, const uint8_t* codes, size_t codeBytes, uint8_t* out,
                    size_t outSize, size_t chunkPixels, const std::function<bool()>& chunk);

} // namespace vekimage
