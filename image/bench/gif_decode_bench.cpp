// Decode-only speed of our GIF decoder against giflib on the same files, side by side.
//
//   vekimage_bench FILE.gif... [benchmark options]
//
// Each file gets two benchmarks, "ours/NAME" and "giflib/NAME": the whole file decoded from memory
// into frames of colour indices (giflib through DGifSlurp). image/bench/run makes the files and
// prints the ratios.
#include "gif_decoder.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Sums the pixel count of every frame the decoder yields; a file whose header is not followed by a
// frame counts as 0, which main treats as unreadable.
size_t decodeOurs(const Bytes& file) {
    vekimage::GifDecoder decoder(file.data(), file.size());
    if (decoder.readHeader() != vekimage::GifStatus::Frame)
        return 0;
    vekimage::GifFrame frame;
    size_t pixels = 0;
    while (decoder.next(frame) == vekimage::GifStatus::Frame)
        pixels += frame.pixels.size();
    return pixels;
}

struct Memory {
    const Bytes* bytes;
    size_t at;
};

// giflib's read callback: copies at most `wanted` bytes from the current position and advances it,
// so near the end it returns fewer, e.g. a 100-byte file at 96 with 10 wanted gives 4, then 0.
int readMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* memory = static_cast<Memory*>(gif->UserData);
    const size_t n = std::min(size_t(wanted), memory->bytes->size() - memory->at);
    std::memcpy(out, memory->bytes->data() + memory->at, n);
    memory->at += n;
    return int(n);
}

// Counts width times height of each saved image, but only when DGifSlurp succeeds; on failure it
// reports 0 pixels and still closes the handle.
size_t decodeGiflib(const Bytes& file) {
    Memory memory{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&memory, readMemory, &error);
    if (!gif)
        return 0;
    size_t pixels = 0;
    if (DGifSlurp(gif) == GIF_OK)
        for (int i = 0; i < gif->ImageCount; ++i)
            pixels += size_t(gif->SavedImages[i].ImageDesc.Width) * gif->SavedImages[i].ImageDesc.Height;
    DGifCloseFile(gif, &error);
    return pixels;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    static std::vector<Bytes> files;
    // Reserving one slot per argument keeps emplace_back from reallocating, so the `file` pointers
    // the benchmarks capture stay valid.
    files.reserve(size_t(argc));
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const Bytes* file = &files.back();
        std::string name = argv[i];
        // With no slash, find_last_of gives npos and npos + 1 wraps to 0, keeping the whole path
        // as the name.
        name = name.substr(name.find_last_of('/') + 1);
        // Both decoders must agree on a non-zero pixel count; otherwise main returns before any
        // registered benchmark runs.
        if (decodeOurs(*file) != decodeGiflib(*file) || decodeOurs(*file) == 0) {
            std::fprintf(stderr, "%s: the decoders disagree or cannot read it\n", argv[i]);
            return 1;
        }
        using Decode = size_t (*)(const Bytes&);
        const std::pair<std::string, Decode> decoders[] = {{"ours/", decodeOurs},
                                                           {"giflib/", decodeGiflib}};
        for (const auto& [who, decode] : decoders) {
            benchmark::RegisterBenchmark((who + name).c_str(), [file, decode = decode](benchmark::State& state) {
                size_t pixels = 0;
                for (auto _ : state)
                    benchmark::DoNotOptimize(pixels = decode(*file));
                // Throughput is input bytes per iteration times iterations; the Mpixel/s counter
                // is made a rate by kIsRate, dividing by the measured time.
                state.SetBytesProcessed(int64_t(state.iterations() * file->size()));
                state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6,
                                                               benchmark::Counter::kIsRate);
            })->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
