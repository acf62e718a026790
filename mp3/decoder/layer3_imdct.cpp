// The 36-point transform uses its symmetries (x[17 - i] = -x[i], x[53 - i] = x[i]) so only 18
// outputs are computed, as one 18 x 18 matrix product; the window is folded into the matrix.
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

struct Matrices {
    // Transform columns: cosLong[k][r] is coefficient k's share of output row r (outputs 0..8 and
    // 18..26), laid out so the product runs across independent outputs.
    alignas(32) float cosLong[18][24];
    alignas(16) float window[4][36];
    float cosShort[12][6];
    float windowShort[12];
    Matrices() {
        for (int r = 0; r < 18; ++r) {
            int i = r < 9 ? r : r + 9;
            for (int k = 0; k < 18; ++k)
                cosLong[k][r] = static_cast<float>(std::cos(kPi / 72 * (2 * i + 19) * (2 * k + 1)));
        }
        for (int k = 0; k < 18; ++k)
            for (int r = 18; r < 24; ++r)
                cosLong[k][r] = 0.0f;
        for (int t = 0; t < 4; ++t)
            for (int i = 0; i < 36; ++i)
                window[t][i] = static_cast<float>(LongWindow(t, i));
        for (int i = 0; i < 12; ++i) {
            for (int k = 0; k < 6; ++k)
                cosShort[i][k] = static_cast<float>(std::cos(kPi / 24 * (2 * i + 7) * (2 * k + 1)));
            windowShort[i] = static_cast<float>(std::sin(kPi / 12 * (i + 0.5)));
        }
    }
};

const Matrices& M() {
    static const Matrices m;
    return m;
}

} // namespace

VEK_MP3_VECTORISED void ImdctLong(const float in[18], float overlap[18], float out[18],
                                  int blockType) {
    const Matrices& m = M();
    // Eight outputs at a time, their sums kept in registers across the coefficients.
    alignas(32) float y[24];
    Float8 a0 = Zero8(), a1 = Zero8(), a2 = Zero8();
    for (int k = 0; k < 18; ++k) {
        const float c = in[k];
        const float* col = m.cosLong[k];
        a0 += Load8(col) * c;
        a1 += Load8(col + 8) * c;
        a2 += Load8(col + 16) * c;
    }
    Store8(y, a0);
    Store8(y + 8, a1);
    Store8(y + 16, a2);
    float x[36];
    for (int i = 0; i < 9; ++i) {
        x[i] = y[i];
        x[17 - i] = -y[i];
        x[18 + i] = y[9 + i];
        x[35 - i] = y[9 + i];
    }
    const float* w = m.window[blockType & 3];
    for (int i = 0; i < 18; ++i) {
        out[i] = x[i] * w[i] + overlap[i];
        overlap[i] = x[18 + i] * w[18 + i];
    }
}

void ImdctShort(const float in[18], float overlap[18], float out[18]) {
    const Matrices& m = M();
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
