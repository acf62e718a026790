// The GIF block structure: header, screen descriptor, colour tables, extensions and images.
#include "gif_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vekimage {
namespace {

constexpr uint8_t kExtension = 0x21;  // '!'
constexpr uint8_t kImage = 0x2C;      // ','
constexpr uint8_t kTrailer = 0x3B;    // ';'
constexpr uint8_t kControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;

// Rows of an interlaced image, pass by pass: first row and step.
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

int le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

void readPalette(const uint8_t* p, int colors, GifPalette& palette) {
    for (int i = 0; i < colors; ++i)
        palette[i] = GifColor{p[3 * i], p[3 * i + 1], p[3 * i + 2]};
}

// Applications whose extension carries the loop count of an animation.
bool loopingApplication(const uint8_t* id, size_t len) {
    // Only an exact 11-byte identifier matches; any other length, or other bytes, is skipped as an
    // ordinary application block.
    return len == 11 && (std::memcmp(id, "NETSCAPE2.0", 11) == 0 ||
                         std::memcmp(id, "ANIMEXTS1.0", 11) == 0);
}

} // namespace

const char* gifStatusText(GifStatus status) {
    switch (status) {
    case GifStatus::Frame: return "frame";
    case GifStatus::End: return "end of file";
    case GifStatus::NotGif: return "not a GIF file";
    case GifStatus::BadHeader: return "broken screen descriptor or colour table";
    case GifStatus::Truncated: return "file ends inside a block";
    case GifStatus::TooLarge: return "picture too large";
    case GifStatus::Stopped: return "stopped";
    }
    return "";
}

GifDecoder::GifDecoder(const uint8_t* data, size_t size, GifLimits limits)
    : data_(data), size_(size), limits_(limits) {}

bool GifDecoder::take(size_t n, const uint8_t*& at) {
    // Written as a difference so a huge n cannot wrap pos_ + n; pos_ never passes size_, and on
    // failure pos_ stays where it was.
    if (size_ - pos_ < n)
        return false;
    at = data_ + pos_;
    pos_ += n;
    return true;
}

GifStatus GifDecoder::readHeader() {
    const uint8_t* p;
    if (!take(6, p) || std::memcmp(p, "GIF", 3) != 0 ||
        (std::memcmp(p + 3, "89a", 3) != 0 && std::memcmp(p + 3, "87a", 3) != 0))
        return GifStatus::NotGif;
    if (!take(7, p))
        return GifStatus::BadHeader;
    screen_.width = le16(p);
    screen_.height = le16(p + 2);
    screen_.backgroundIndex = p[5];
    screen_.aspect = p[6];
    // Bit 7 of the packed byte flags a global table and the low three bits give its size: 2 << 7 =
    // 256 colours (768 bytes) at most, 2 << 0 = 2 at least.
    if (p[4] & 0x80) {
        screen_.globalTable = true;
        screen_.globalColors = 2 << (p[4] & 7);
        const uint8_t* table;
        if (!take(3 * size_t(screen_.globalColors), table))
            return GifStatus::BadHeader;
        readPalette(table, screen_.globalColors, screen_.global);
    }
    if (uint64_t(screen_.width) * screen_.height > limits_.maxScreenPixels)
        return GifStatus::TooLarge;
    return GifStatus::Frame;
}

int GifDecoder::takeSubBlock(const uint8_t*& body) {
    const uint8_t* len;
    if (!take(1, len))
        return -1;
    if (*len == 0)
        return 0;
    if (!take(*len, body))
        return -1;
    return *len;
}

bool GifDecoder::skipSubBlocks() {
    const uint8_t* skipped;
    for (;;) {
        // -1 (input ends) gives false and 0 (terminator) gives true; any positive length is
        // skipped and the loop goes on.
        int size = takeSubBlock(skipped);
        if (size <= 0)
            return size == 0;
    }
}

bool GifDecoder::readExtension() {
    const uint8_t* p;
    if (!take(1, p))
        return false;
    const uint8_t label = *p;
    if (label != kControlLabel && label != kApplicationLabel)
        return skipSubBlocks();

    const uint8_t* body;
    int size = takeSubBlock(body);
    // A terminator in place of the first sub-block ends the extension with nothing read; a short
    // file gives false.
    if (size <= 0)
        return size == 0;
    if (label == kControlLabel) {
        uint8_t fields[4] = {};
        // A body shorter than 4 bytes leaves the missing fields zero rather than reading past it.
        std::memcpy(fields, body, std::min<size_t>(size_t(size), 4));
        control_ = true;
        // Packed byte: disposal in bits 2 to 4, user input in bit 1, transparency in bit 0; the
        // values wait here until readImage takes them.
        disposal_ = (fields[0] >> 2) & 7;
        userInput_ = (fields[0] & 2) != 0;
        transparent_ = (fields[0] & 1) != 0;
        delay_ = le16(fields + 1);
        transparentIndex_ = fields[3];
        return skipSubBlocks();
    }
    if (!loopingApplication(body, size_t(size)))
        return skipSubBlocks();
    loopInfo_ = true;
    appSeen_ = true;
    loopCount_ = 0;
    // The loop count is in the second sub-block: byte 0 its id, bytes 1 and 2 the count, so any
    // size but 3 leaves loopCount_ at 0.
    size = takeSubBlock(body);
    if (size <= 0)
        return size == 0;
    if (size == 3)
        loopCount_ = le16(body + 1);
    return skipSubBlocks();
}

GifStatus GifDecoder::next(GifFrame& frame) {
    const uint8_t* p;
    for (;;) {
        if (stop && stop())
            return GifStatus::Stopped;
        if (!take(1, p))
            return GifStatus::End; // a missing trailer ends the file all the same
        switch (*p) {
        case kTrailer:
            return GifStatus::End;
        case kExtension:
            if (!readExtension())
                return GifStatus::Truncated;
            break;
        case kImage:
            return readImage(frame);
        default:
            break; // stray bytes between blocks are passed over
        }
    }
}

GifStatus GifDecoder::readImage(GifFrame& frame) {
    // The pixel buffer is kept: an animation's frames then reuse one allocation.
    std::vector<uint8_t> buffer = std::move(frame.pixels);
    // Resetting clears everything the previous image left, such as localColors, defect and
    // palette, while the moved buffer keeps its capacity.
    frame = GifFrame{};
    frame.pixels = std::move(buffer);
    frame.pixels.clear();
    // images_ is 1 only while the second image is read, so a file with two or more images and no
    // looping application block so far gets loopInfo with a count of 1.
    if (images_ == 1 && !appSeen_) {
        loopInfo_ = true;
        loopCount_ = 1;
    }
    const uint8_t* p;
    if (!take(9, p))
        return GifStatus::Truncated;
    frame.left = le16(p);
    frame.top = le16(p + 2);
    frame.fileWidth = le16(p + 4);
    frame.fileHeight = le16(p + 6);
    frame.interlaced = (p[8] & 0x40) != 0;
    // With screen width 100, left 90 and file width 20 this gives min(20, 10) = 10; with left 120
    // the negative -20 clamps to 0.
    frame.width = std::clamp(std::min(frame.fileWidth, screen_.width - frame.left), 0, 65535);
    frame.height = std::clamp(std::min(frame.fileHeight, screen_.height - frame.top), 0, 65535);
    frame.disposal = disposal_;
    frame.userInput = userInput_;
    frame.transparent = transparent_;
    frame.transparentIndex = transparentIndex_;
    frame.delay = delay_;
    control_ = transparent_ = userInput_ = false;
    disposal_ = delay_ = transparentIndex_ = 0;
    // The local table flag and size use the screen's layout; without either table the palette
    // stays all black from the reset.
    if (p[8] & 0x80) {
        frame.localColors = 2 << (p[8] & 7);
        const uint8_t* table;
        if (!take(3 * size_t(frame.localColors), table))
            return GifStatus::Truncated;
        readPalette(table, frame.localColors, frame.palette);
        frame.paletteColors = frame.localColors;
    } else if (screen_.globalTable) {
        frame.palette = screen_.global;
        frame.paletteColors = screen_.globalColors;
    }

    const uint64_t stored = uint64_t(frame.fileWidth) * frame.fileHeight;
    const uint64_t kept = uint64_t(frame.width) * frame.height;
    // Checked before any pixel memory is resized: stored size against the one-frame limit, kept
    // size against the running total; images_ counts only images that pass.
    if (images_ >= int(limits_.maxFrames) || stored > limits_.maxFramePixels ||
        keptPixels_ + kept > limits_.maxTotalPixels)
        return GifStatus::TooLarge;
    ++images_;
    keptPixels_ += kept;
    return decodePixels(frame);
}

GifStatus GifDecoder::decodePixels(GifFrame& frame) {
    const uint8_t* p;
    if (!take(1, p))
        return GifStatus::Truncated;
    frame.codeSize = *p;

    // The sub-blocks are joined first so that the bit reader runs over one stretch of memory.
    codes_.clear();
    bool whole = true;
    for (;;) {
        const uint8_t* len;
        const uint8_t* body;
        if (!take(1, len)) {
            whole = false;
            break;
        }
        if (*len == 0)
            break;
        if (!take(*len, body)) {
            // A sub-block cut short by the end of input still adds the bytes that are there, so
            // the partial data decodes as far as it goes.
            codes_.insert(codes_.end(), data_ + pos_, data_ + size_);
            pos_ = size_;
            whole = false;
            break;
        }
        codes_.insert(codes_.end(), body, body + *len);
    }

    const size_t stored = size_t(frame.fileWidth) * frame.fileHeight;
    // Pixels the data never reaches get the transparent index, so they show what lies beneath;
    // otherwise index 0.
    const uint8_t fill = frame.transparent ? uint8_t(frame.transparentIndex) : 0;
    // Straight into the frame when rows need neither reordering nor cutting.
    const bool direct = !frame.interlaced && frame.width == frame.fileWidth &&
                        frame.height == frame.fileHeight;
    std::vector<uint8_t>& target = direct ? frame.pixels : linear_;
    // The 8 extra bytes are the slack decodeLzw requires for its whole-word copies.
    target.resize(stored + 8);

    LzwResult lzw;
    // A code size outside 1 to 8 decodes nothing: written stays 0 and the whole image gets the
    // fill.
    if (frame.codeSize < 1 || frame.codeSize > 8) {
        char text[64];
        std::snprintf(text, sizeof text, "bad LZW code size %d", frame.codeSize);
        lzw.defect = text;
    } else if (stored > 0) {
        lzw = decodeLzw(frame.codeSize, codes_.data(), codes_.size(), target.data(), stored,
                        chunkPixels, chunk);
    }
    if (lzw.stopped)
        return GifStatus::Stopped;
    // Fills from the first unwritten pixel to the end; a fully decoded image fills nothing.
    std::fill(target.begin() + lzw.written, target.begin() + stored, fill);
    frame.complete = lzw.written == stored && lzw.defect.empty();
    if (!lzw.defect.empty()) {
        frame.defect = lzw.defect;
    } else if (lzw.written < stored) {
        char text[96];
        std::snprintf(text, sizeof text, "image data ends after %zu of %zu pixels", lzw.written,
                      stored);
        frame.defect = text;
    }

    if (direct) {
        frame.pixels.resize(stored);
    } else {
        frame.pixels.assign(size_t(frame.width) * frame.height, fill);
        int row = 0;
        // A plain image runs only pass 3 with start 0 and step 1, rows in order; an interlaced one
        // of height 10 fills rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, while row counts
        // stored rows 0 to 9.
        for (int pass = frame.interlaced ? 0 : 3; pass < 4; ++pass) {
            const int start = frame.interlaced ? kPassStart[pass] : 0;
            const int step = frame.interlaced ? kPassStep[pass] : 1;
            for (int y = start; y < frame.fileHeight; y += step, ++row) {
                // Rows below the screen are skipped but still counted in row; copying only width
                // bytes of each stored row cuts off the part right of the screen.
                if (y < frame.height && frame.width > 0)
                    std::memcpy(frame.pixels.data() + size_t(y) * frame.width,
                                linear_.data() + size_t(row) * frame.fileWidth, frame.width);
            }
        }
    }
    return whole ? GifStatus::Frame : GifStatus::Truncated;
}

} // namespace vekimage
