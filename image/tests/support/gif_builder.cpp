// Writing GIF files from a readable description, with a test-only LZW encoder.
#include "gif_builder.h"

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace imagetest {
namespace {

// Little-endian. Values above 65535 lose their high bits.
void put16(Bytes& out, int value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
}

// Flags bits for a table of `colors` entries (rounded up to a power of two).
int tableBits(size_t colors) {
    // Gives the smallest n with 2 << n >= colors. For example, 16 colours give 3, 5 colours give
    // 2, and 0 to 2 colours give 0.
    int bits = 0;
    while ((2u << bits) < colors)
        ++bits;
    return bits;
}

void putTable(Bytes& out, const std::vector<Rgb>& table) {
    // Pads the table to a power of two with zero entries. For example, 5 colours write 8 entries,
    // 3 of them padding.
    const size_t size = size_t(2) << tableBits(table.size());
    for (size_t i = 0; i < size; ++i) {
        Rgb c = i < table.size() ? table[i] : Rgb{};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
}

void putSubBlocks(Bytes& out, const Bytes& data, int blockSize) {
    // Each block holds at most blockSize bytes after its one-byte length, and a zero byte ends the
    // chain. Empty data writes only the zero byte.
    for (size_t at = 0; at < data.size(); at += size_t(blockSize)) {
        const size_t n = std::min(data.size() - at, size_t(blockSize));
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    out.push_back(0);
}

// Packs codes least-significant bit first. The 64-bit buffer holds a 12-bit code plus up to 7 bits
// still waiting.
class BitWriter {
public:
    void put(unsigned code, unsigned width) {
        bits_ |= uint64_t(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            out_.push_back(uint8_t(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    Bytes finish() {
        // A partial last byte is written with its unused high bits zero.
        if (count_)
            out_.push_back(uint8_t(bits_));
        return out_;
    }

private:
    Bytes out_;
    uint64_t bits_ = 0;
    unsigned count_ = 0;
};

// Stored row order of an interlaced picture.
std::vector<uint8_t> storedOrder(const FrameRecipe& f) {
    if (!f.interlaced)
        return f.pixels;
    std::vector<uint8_t> out;
    // The four passes start at rows 0, 4, 2 and 1 and step by 8, 8, 4 and 2. Sixteen rows are
    // stored as 0, 8, 4, 12, 2, 6, 10, 14, then 1, 3 and so on up to 15.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < f.height; y += step[pass])
            out.insert(out.end(), f.pixels.begin() + long(y) * f.width,
                       f.pixels.begin() + long(y + 1) * f.width);
    return out;
}

} // namespace

Bytes encodeLzw(const std::vector<uint8_t>& pixels, int codeSize, Clears clears, int clearEvery,
                int deferFor, bool endCode) {
    // The clear code is 1 << codeSize and the end code follows it. For codeSize 2 they are 4 and
    // 5, and the first free entry is 6.
    const unsigned clear = 1u << codeSize, end = clear + 1;
    BitWriter out;
    // The decoder's view: its code width follows the entries it has made, one code behind ours.
    unsigned width = codeSize + 1, decoderNext = end + 1;
    bool decoderHasPrev = false;
    auto emit = [&](unsigned code) {
        out.put(code, width);
        if (code == clear) {
            width = codeSize + 1;
            decoderNext = end + 1;
            decoderHasPrev = false;
            return;
        }
        if (code == end)
            return;
        // The decoder makes no entries once it has 4096, and its width never goes above 12.
        if (decoderHasPrev && decoderNext < 4096 && ++decoderNext >= (1u << width) && width < 12)
            ++width;
        decoderHasPrev = true;
    };

    // Keys are the current string's code shifted left 8 bits with the next pixel added. Codes
    // below 4096 keep every key within 20 bits.
    std::unordered_map<uint32_t, unsigned> table;
    unsigned next = end + 1;
    int sinceClear = 0, onFull = 0;
    // Each reset writes a clear code, so the encoder's and the decoder's tables start over at the
    // same point.
    auto reset = [&] {
        emit(clear);
        table.clear();
        next = end + 1;
        sinceClear = onFull = 0;
    };
    reset();
    // No pixels writes only a clear code, plus the end code if asked.
    if (pixels.empty()) {
        if (endCode)
            emit(end);
        return out.finish();
    }
    unsigned string = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const uint32_t key = (string << 8) | pixels[i];
        auto found = table.find(key);
        if (found != table.end()) {
            string = found->second;
            continue;
        }
        emit(string);
        ++sinceClear;
        // A full table makes no new entries. onFull counts the codes written since it filled,
        // which the deferred mode waits on.
        if (next < 4096)
            table.emplace(key, next++);
        else
            ++onFull;
        string = pixels[i];
        const bool full = next >= 4096;
        // WhenFull clears as soon as 4096 entries exist. Deferred waits for deferFor more codes.
        // Early clears after clearEvery codes since the last clear.
        if ((clears == Clears::WhenFull && full) || (clears == Clears::Deferred && onFull >= deferFor) ||
            (clears == Clears::Early && clearEvery > 0 && sinceClear >= clearEvery))
            reset();
    }
    // The string still being built when the pixels run out is written last.
    emit(string);
    if (endCode)
        emit(end);
    return out.finish();
}

Bytes buildGif(const GifRecipe& recipe) {
    Bytes out = {'G', 'I', 'F', '8', uint8_t(recipe.gif87 ? '7' : '9'), 'a'};
    put16(out, recipe.width);
    put16(out, recipe.height);
    const bool global = !recipe.global.empty();
    // 0x80 marks a global table and 0x70 sets the colour resolution bits. The low bits give the
    // table size, for example 3 for 16 colours.
    out.push_back(uint8_t(global ? 0x80 | 0x70 | tableBits(recipe.global.size()) : 0));
    out.push_back(uint8_t(recipe.background));
    out.push_back(0);
    if (global)
        putTable(out, recipe.global);
    if (recipe.loop) {
        // A NETSCAPE2.0 application extension carrying the 16-bit loop count.
        out.insert(out.end(), {0x21, 0xFF, 11});
        for (char c : std::string("NETSCAPE2.0"))
            out.push_back(uint8_t(c));
        out.insert(out.end(), {3, 1});
        put16(out, *recipe.loop);
        out.push_back(0);
    }
    if (!recipe.comment.empty()) {
        out.insert(out.end(), {0x21, 0xFE});
        putSubBlocks(out, Bytes(recipe.comment.begin(), recipe.comment.end()), 255);
    }
    for (const FrameRecipe& f : recipe.frames) {
        // Throws when the pixel count is not width times height.
        if (f.pixels.size() != size_t(f.width) * f.height)
            throw std::invalid_argument("frame pixels do not match its size");
        if (f.control) {
            out.insert(out.end(), {0x21, 0xF9, 4});
            // The disposal goes in bits 2 to 4. Bit 0 is set only when a transparent index is
            // given.
            out.push_back(uint8_t((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0)));
            put16(out, f.delay);
            out.push_back(uint8_t(f.transparent >= 0 ? f.transparent : 0));
            out.push_back(0);
        }
        out.push_back(0x2C);
        put16(out, f.left);
        put16(out, f.top);
        put16(out, f.width);
        put16(out, f.height);
        const bool local = !f.local.empty();
        // 0x80 marks a local table and 0x40 marks interlacing.
        out.push_back(uint8_t((local ? 0x80 | tableBits(f.local.size()) : 0) | (f.interlaced ? 0x40 : 0)));
        if (local)
            putTable(out, f.local);
        // With neither table, colours count as 2.
        const size_t colors = local ? f.local.size() : std::max<size_t>(recipe.global.size(), 2);
        // An explicit codeSize wins. Otherwise 16 colours give 3 + 1 = 4, and 4 or 2 colours give
        // 2.
        const int codeSize = f.codeSize ? f.codeSize : std::max(2, tableBits(colors) + 1);
        out.push_back(uint8_t(codeSize));
        putSubBlocks(out, encodeLzw(storedOrder(f), codeSize, f.clears, f.clearEvery, f.deferFor,
                                    f.endCode),
                     f.subBlock);
    }
    // A recipe can leave out the trailer to make a cut-off file.
    if (recipe.trailer)
        out.push_back(0x3B);
    return out;
}

std::vector<Rgb> rampPalette(int colors, int seed) {
    std::vector<Rgb> out(static_cast<size_t>(colors));
    // Each entry comes from its index and the seed, with values wrapping at 8 bits.
    for (int i = 0; i < colors; ++i)
        out[size_t(i)] = Rgb{uint8_t(i * 37 + seed * 11), uint8_t(255 - i * 13 + seed), uint8_t(i * 89 + seed * 3)};
    return out;
}

std::vector<uint8_t> patternPixels(int width, int height, int colors, int seed) {
    std::vector<uint8_t> out(size_t(width) * height);
    // A seeded xorshift32 state, so the same seed always gives the same pixels.
    uint32_t state = 2463534242u ^ uint32_t(seed * 7919);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            int value;
            // Each band of 8 rows picks one of three patterns by its band number and the seed.
            // Every value stays below `colors`.
            switch ((y / 8 + seed) % 3) {
            case 0: value = (x / 4 + y) % colors; break;           // runs and gradients
            case 1: value = int(state % uint32_t(colors)); break;  // noise
            default: value = (x * y / 16) % colors; break;
            }
            out[size_t(y) * width + x] = uint8_t(value);
        }
    }
    return out;
}

std::vector<uint8_t> solidPixels(int width, int height, uint8_t index) {
    return std::vector<uint8_t>(size_t(width) * height, index);
}

} // namespace imagetest
