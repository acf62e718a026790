// How fast a skin bitmap becomes a window region: a 1024 x 768 skin with rounded corners, a title
// bar cut-out and round holes (the shapes real skins have), and the same size of random noise,
// the worst case for banding.
#include <vekapi.h>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr DWORD kKey = 0x00FF00FF;

struct Skin {
    HBITMAP bitmap = NULL;
    DWORD* pixels = NULL;
    Skin() {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, (void**)&pixels, NULL, 0);
    }
    ~Skin() { DeleteObject(bitmap); }
    void set(int x, int y, DWORD colour) { pixels[y * kWidth + x] = colour; }
};

bool insideRounded(int x, int y, int radius) {
    int cx = x < radius ? radius : (x >= kWidth - radius ? kWidth - 1 - radius : x);
    int cy = y < radius ? radius : (y >= kHeight - radius ? kHeight - 1 - radius : y);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

void drawShapes(Skin& skin) {
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            bool in = insideRounded(x, y, 40);
            int hx = (x % 128) - 64, hy = (y % 128) - 64;
            if (y > 100 && hx * hx + hy * hy < 12 * 12) in = false; // a grid of round holes
            if (y < 30 && x > 300 && x < 700) in = false;           // a notch in the title
            skin.set(x, y, in ? 0x00336699 : kKey);
        }
    }
}

void drawNoise(Skin& skin) {
    std::mt19937 random(7);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            skin.set(x, y, (x == 0 && y == 0) || (random() & 1) ? kKey : 0x00336699);
}

void regionOf(benchmark::State& state, void (*draw)(Skin&)) {
    Skin skin;
    draw(skin);
    for (auto _ : state) {
        HRGN region = vekRgnFromBitmap(skin.bitmap);
        benchmark::DoNotOptimize(region);
        DeleteObject(region);
    }
}

void BM_RegionFromShapedSkin(benchmark::State& state) {
    regionOf(state, drawShapes);
}
void BM_RegionFromNoise(benchmark::State& state) {
    regionOf(state, drawNoise);
}

BENCHMARK(BM_RegionFromShapedSkin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionFromNoise)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
