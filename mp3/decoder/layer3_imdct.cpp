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

// Lanes of one long-block product, in whole vectors: the first 16 outputs, the first 16 that
// overlap the next block, then outputs 16 and 17, overlap values 16 and 17 and padding. Each
// result is stored where it is read again whole, so no load waits on parts of several stores.
constexpr int kLongLanes = 40;

int LaneOf(int i) {
    if (i < 16) return i;
    if (i < 18) return 32 + i - 16;
    if (i < 34) return 16 + i - 18;
    return 34 + i - 34;
}

struct Matrices {
    // windowedLong[t][k][lane]: coefficient k's share of one of the 36 outputs, with block type
    // t's window folded in, so one product gives both halves ready to add and to keep.
    alignas(32) float windowedLong[4][18][kLongLanes];
    float cosShort[12][6];
    float windowShort[12];
    Matrices() {
        for (int t = 0; t < 4; ++t)
            for (int k = 0; k < 18; ++k) {
                for (int lane = 0; lane < kLongLanes; ++lane)
                    windowedLong[t][k][lane] = 0.0f;
                for (int i = 0; i < 36; ++i)
                    windowedLong[t][k][LaneOf(i)] = static_cast<float>(
                        std::cos(kPi / 72 * (2 * i + 19) * (2 * k + 1)) * LongWindow(t, i));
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

VEK_MP3_VECTORISED void ImdctLongBands(const float* x, float (*overlap)[18], float (*out)[32],
                                       int first, int end, int blockType) {
    const float(*m)[kLongLanes] = kMatrices.windowedLong[blockType & 3];
    const Float8 ones = {1, 1, 1, 1, 1, 1, 1, 1};
    const Float8 invert = {1, -1, 1, -1, 1, -1, 1, -1};
    for (int sb = first; sb < end; ++sb) {
        const float* in = x + sb * 18;
        float* ov = overlap[sb];
        // All 36 outputs at once, their sums kept in registers across the coefficients.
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
        // Odd sub-bands have every other sample inverted (the filter bank's frequency inversion).
        const Float8 sign = (sb & 1) ? invert : ones;
        alignas(32) float y[16], tail[8];
        Store8(y, (a0 + Load8(ov)) * sign);
        Store8(y + 8, (a1 + Load8(ov + 8)) * sign);
        Store8(tail, a4);
        const float y16 = tail[0] + ov[16];
        const float y17 = (sb & 1) ? -(tail[1] + ov[17]) : tail[1] + ov[17];
        Store8(ov, a2);
        Store8(ov + 8, a3);
        ov[16] = tail[2];
        ov[17] = tail[3];
        for (int t = 0; t < 16; ++t)
            out[t][sb] = y[t];
        out[16][sb] = y16;
        out[17][sb] = y17;
    }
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
