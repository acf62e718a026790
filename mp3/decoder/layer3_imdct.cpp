// The 36-point transform of a long block is one 18 x 36 matrix product with the block type's
// window folded into the matrix: wide vectors with fused multiply-add make the plain product
// cheaper than exploiting its symmetries and windowing afterwards.
#include "layer3_imdct.h"

#include <cmath>
#include <cstring>

#include "float_vector.h"
#include "simd_dispatch.h"

namespace vek::mp3::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

double LongWindow(int type, int i) {
    auto sinLong = [](int n) { return std::sin(kPi / 36 * (n + 0.5)); };
    auto sinShort = [](int n) { return std::sin(kPi / 12 * (n + 0.5)); };
    switch (type) {
    case 1:
        if (i < 18) return sinLong(i);
        if (i < 24) return 1.0;
        if (i < 30) return sinShort(i - 18);
        return 0.0;
    case 3:
        if (i < 6) return 0.0;
        if (i < 12) return sinShort(i - 6);
        if (i < 18) return 1.0;
        return sinLong(i);
    default:
        return sinLong(i);
    }
}

// Lanes of one long-block product: 18 windowed outputs, then the 18 that overlap the next block,
// padded to whole vectors.
constexpr int kLongLanes = 40;

struct Matrices {
    // windowedLong[t][k][lane]: coefficient k's share of output `lane` of the 36, with block type
    // t's window folded in, so one product gives both halves ready to add and to keep.
    alignas(32) float windowedLong[4][18][kLongLanes];
    float cosShort[12][6];
    float windowShort[12];
    Matrices() {
        for (int t = 0; t < 4; ++t)
            for (int k = 0; k < 18; ++k) {
                for (int i = 0; i < 36; ++i)
                    windowedLong[t][k][i] = static_cast<float>(
                        std::cos(kPi / 72 * (2 * i + 19) * (2 * k + 1)) * LongWindow(t, i));
                for (int i = 36; i < kLongLanes; ++i)
                    windowedLong[t][k][i] = 0.0f;
            }
        for (int i = 0; i < 12; ++i) {
            for (int k = 0; k < 6; ++k)
                cosShort[i][k] = static_cast<float>(std::cos(kPi / 24 * (2 * i + 7) * (2 * k + 1)));
            windowShort[i] = static_cast<float>(std::sin(kPi / 12 * (i + 0.5)));
        }
    }
};

// Built when the library loads, so the per-block path carries no first-use check.
const Matrices kMatrices;

} // namespace

VEK_MP3_VECTORISED void ImdctLong(const float in[18], float overlap[18], float out[18],
                                  int blockType) {
    // All 36 outputs at once, their sums kept in registers across the coefficients.
    const float(*m)[kLongLanes] = kMatrices.windowedLong[blockType & 3];
    Float8 a0 = Zero8(), a1 = Zero8(), a2 = Zero8(), a3 = Zero8(), a4 = Zero8();
#pragma GCC unroll 18
    for (int k = 0; k < 18; ++k) {
        const float c = in[k];
        a0 += Load8(m[k]) * c;
        a1 += Load8(m[k] + 8) * c;
        a2 += Load8(m[k] + 16) * c;
        a3 += Load8(m[k] + 24) * c;
        a4 += Load8(m[k] + 32) * c;
    }
    alignas(32) float x[kLongLanes];
    Store8(x, a0);
    Store8(x + 8, a1);
    Store8(x + 16, a2);
    Store8(x + 24, a3);
    Store8(x + 32, a4);
    Store8(out, Load8(x) + Load8(overlap));
    Store8(out + 8, Load8(x + 8) + Load8(overlap + 8));
    out[16] = x[16] + overlap[16];
    out[17] = x[17] + overlap[17];
    std::memcpy(overlap, x + 18, sizeof(float) * 18);
}

void ImdctShort(const float in[18], float overlap[18], float out[18]) {
    const Matrices& m = kMatrices;
    float z[36] = {};
    for (int w = 0; w < 3; ++w) {
        for (int i = 0; i < 12; ++i) {
            float s = 0.0f;
            for (int k = 0; k < 6; ++k)
                s += m.cosShort[i][k] * in[w * 6 + k];
            z[6 + 6 * w + i] += s * m.windowShort[i];
        }
    }
    for (int i = 0; i < 18; ++i) {
        out[i] = z[i] + overlap[i];
        overlap[i] = z[18 + i];
    }
}

} // namespace vek::mp3::detail
