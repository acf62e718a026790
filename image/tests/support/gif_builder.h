// GIF files made from a readable description, with an LZW encoder of our own that can write what
// ordinary encoders do not: odd code sizes, early and deferred clear codes, full tables without a
// clear, short sub-blocks and files cut short.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// How the encoder uses clear codes.
enum class Clears {
    WhenFull,   // a clear as soon as the table has 4096 entries (what most encoders do)
    Deferred,   // the full table is used on for a while before the clear
    Never,      // the full table is used to the end, without any clear
    Early,      // a clear every `clearEvery` codes, long before the table fills
};

struct FrameRecipe {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<Rgb> local;    // a local colour table when not empty (a power of two, 2..256)
    bool interlaced = false;
    bool control = false;      // write a graphic control extension
    int disposal = 0;
    int delay = 0;             // hundredths of a second
    int transparent = -1;      // transparent index, or -1
    std::vector<uint8_t> pixels; // width x height indices, display order
    int codeSize = 0;          // LZW minimum code size; 0 picks the usual one for the table
    Clears clears = Clears::WhenFull;
    int clearEvery = 0;        // codes between clears for Clears::Early
    int deferFor = 300;        // codes written on a full table for Clears::Deferred
    int subBlock = 255;        // bytes per data sub-block
    bool endCode = true;       // finish the data with the end code
};

struct GifRecipe {
    int width = 0, height = 0;
    std::vector<Rgb> global; // the global colour table when not empty
    int background = 0;
    std::optional<int> loop; // a looping application extension with this count
    std::string comment;     // a comment extension before the first image, when not empty
    std::vector<FrameRecipe> frames;
    bool trailer = true;
    bool gif87 = false;
};

Bytes buildGif(const GifRecipe& recipe);

// LZW data (without sub-blocks) for the indices.
Bytes encodeLzw(const std::vector<uint8_t>& pixels, int codeSize, Clears clears, int clearEvery,
                int deferFor, bool endCode);

// Colour tables and pictures for the descriptions.
std::vector<Rgb> rampPalette(int colors, int seed = 0);
// Indices below `colors` mixing runs, gradients and noise, so that tables fill and strings grow.
std::vector<uint8_t> patternPixels(int width, int height, int colors, int seed);
std::vector<uint8_t> solidPixels(int width, int height, uint8_t index);

} // namespace imagetest
