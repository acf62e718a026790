// The 36 outputs z[i] of a long block's transform hold 18 distinct values: z[17 - i] = -z[i] and
// z[35 - i] = z[18 + i]. One 18 x 24 matrix product gives them in three vectors, in lane orders
// chosen so that each vector, multiplied by the block type's window in the same order, gives a
// run of output samples or of overlap values without moving lanes: the samples go out one by
// one anyway, and the overlap is kept in that order (OverlapSlot).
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

// Lanes of the product: v0 = z9..z16; v1 = z26, z25, ..., z19; v2 = z17, z17, z18, z18, 0...
int ValueOf(int lane) {
    static constexpr int kTail[8] = {17, 17, 18, 18, -1, -1, -1, -1};
    if (lane < 8) return 9 + lane;
    if (lane < 16) return 26 - (lane - 8);
    return kTail[lane - 16];
}

// The block type's window in the lanes' order, per use of a vector:
//   samples 9 + m = v0 * windows[0] + overlap, samples 8 - m = v0 * windows[1] + overlap,
//   overlap of samples 9 + m = v1 * windows[2], of samples 8 - m = v1 * windows[3],
//   v2 * windows[4]: samples 17 and 0 (before their overlap), overlap of samples 17 and 0.
struct LongWindows {
    alignas(32) float w[5][8];
};

struct Matrices {
    alignas(32) float cosLong[18][24]; // cosLong[k][lane]: coefficient k's share of ValueOf(lane)
    LongWindows windows[4];
    float cosShort[12][6];
    float windowShort[12];
    Matrices() {
        for (int k = 0; k < 18; ++k)
            for (int lane = 0; lane < 24; ++lane) {
                const int i = ValueOf(lane);
                cosLong[k][lane] =
                    i < 0 ? 0.0f
                          : static_cast<float>(std::cos(kPi / 72 * (2 * i + 19) * (2 * k + 1)));
            }
        for (int t = 0; t < 4; ++t) {
            float(*w)[8] = windows[t].w;
            auto at = [t](int i) { return static_cast<float>(LongWindow(t, i)); };
            for (int m = 0; m < 8; ++m) {
                w[0][m] = at(9 + m);
                w[1][m] = -at(8 - m); // z[8 - m] = -z[9 + m]
                w[2][m] = at(27 + m); // z[27 + m] = z[26 - m]
                w[3][m] = at(26 - m);
                w[4][m] = 0.0f;
            }
            w[4][0] = at(17);
            w[4][1] = -at(0); // z0 = -z17
            w[4][2] = at(35); // z35 = z18
            w[4][3] = at(18);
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
    const float(*m)[24] = kMatrices.cosLong;
    const float(*w)[8] = kMatrices.windows[blockType & 3].w;
    // Odd sub-bands have every other sample inverted (the filter bank's frequency inversion): in
    // the lanes' order, samples 9, 11, ... and 8 - 1, 8 - 3, ...
    const Float8 ones = {1, 1, 1, 1, 1, 1, 1, 1};
    const Float8 oddFirst = {-1, 1, -1, 1, -1, 1, -1, 1};
    const Float8 evenFirst = {1, -1, 1, -1, 1, -1, 1, -1};
    for (int sb = first; sb < end; ++sb) {
        const float* in = x + sb * 18;
        float* ov = overlap[sb];
        Float8 v0 = Zero8(), v1 = Zero8(), v2 = Zero8();
#pragma GCC unroll 18
        for (int k = 0; k < 18; ++k) {
            const float c = in[k];
            v0 += Load8(m[k]) * c;
            v1 += Load8(m[k] + 8) * c;
            v2 += Load8(m[k] + 16) * c;
        }
        const bool invert = sb & 1;
        alignas(32) float later[8], earlier[8], tail[8];
        Store8(later, (v0 * Load8(w[0]) + Load8(ov)) * (invert ? oddFirst : ones));
        Store8(earlier, (v0 * Load8(w[1]) + Load8(ov + 8)) * (invert ? evenFirst : ones));
        Store8(tail, v2 * Load8(w[4]));
        const float last = tail[0] + ov[16], first0 = tail[1] + ov[17];
        Store8(ov, v1 * Load8(w[2]));
        Store8(ov + 8, v1 * Load8(w[3]));
        ov[16] = tail[2];
        ov[17] = tail[3];
        for (int k = 0; k < 8; ++k) {
            out[9 + k][sb] = later[k];
            out[8 - k][sb] = earlier[k];
        }
        out[17][sb] = invert ? -last : last;
        out[0][sb] = first0;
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
        out[i] = z[i] + overlap[OverlapSlot(i)];
        overlap[OverlapSlot(i)] = z[18 + i];
    }
}

} // namespace vek::mp3::detail
