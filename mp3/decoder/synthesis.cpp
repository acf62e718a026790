// The filter bank runs a 32-point DCT per step (one butterfly, then two 16 x 16 products) and
// windows the 16 newest vectors. The window is scaled to the 16-bit output range once.
#include "synthesis.h"

#include <cmath>
#include <cstring>

#include "float_vector.h"
#include "simd_dispatch.h"
#include "synthesis_window.h"

namespace vek::mp3::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The DCT after one butterfly: even outputs are a 16-point product of the sums in[n] + in[31 - n],
// odd outputs one of the differences. Columns run across outputs so each input scales whole vectors.
struct DctMatrices {
    alignas(32) float even[16][16]; // even[n][k]: cos((2n + 1) 2k pi / 64)
    alignas(32) float odd[16][16];  // odd[n][k]: cos((2n + 1) (2k + 1) pi / 64)
    DctMatrices() {
        for (int n = 0; n < 16; ++n)
            for (int k = 0; k < 16; ++k) {
                even[n][k] = static_cast<float>(std::cos((2 * n + 1) * (2 * k) * kPi / 64));
                odd[n][k] = static_cast<float>(std::cos((2 * n + 1) * (2 * k + 1) * kPi / 64));
            }
    }
};

const DctMatrices kDct;

struct ScaledWindow {
    alignas(32) float d[512];
    ScaledWindow() {
        for (int i = 0; i < 512; ++i)
            d[i] = kSynthesisWindow[i] * 32768.0f;
    }
};

// Built when the library loads, so the per-step path carries no first-use check.
const ScaledWindow kWindow;

} // namespace

VEK_MP3_VECTORISED void Dct32(const float in[32], float out[32]) {
    alignas(32) float sum[16], diff[16];
    for (int n = 0; n < 16; ++n) {
        sum[n] = in[n] + in[31 - n];
        diff[n] = in[n] - in[31 - n];
    }
    Float8 e0 = Zero8(), e1 = Zero8(), o0 = Zero8(), o1 = Zero8();
#pragma GCC unroll 16
    for (int n = 0; n < 16; ++n) {
        e0 += Load8(kDct.even[n]) * sum[n];
        e1 += Load8(kDct.even[n] + 8) * sum[n];
        o0 += Load8(kDct.odd[n]) * diff[n];
        o1 += Load8(kDct.odd[n] + 8) * diff[n];
    }
    alignas(32) float even[16], odd[16];
    Store8(even, e0);
    Store8(even + 8, e1);
    Store8(odd, o0);
    Store8(odd + 8, o1);
    for (int k = 0; k < 16; ++k) {
        out[2 * k] = even[k];
        out[2 * k + 1] = odd[k];
    }
}

void Synthesis::Reset() {
    std::memset(v_, 0, sizeof(v_));
    slot_ = 0;
}

VEK_MP3_VECTORISED void Synthesis::Step(const float bands[32], float out[32]) {
    float x[32];
    Dct32(bands, x);
    slot_ = (slot_ + 15) & 15;
    float* v = v_[slot_];
    // V[i] from the DCT: the standard's 64-point matrixing folded onto 32 outputs.
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        v[i] = x[16 + i];
    v[16] = 0.0f;
#pragma GCC unroll 32
    for (int i = 17; i <= 48; ++i)
        v[i] = -x[48 - i];
#pragma GCC unroll 16
    for (int i = 49; i < 64; ++i)
        v[i] = -x[i - 48];
    std::memcpy(v_[slot_ + 16], v, sizeof(v_[0]));

    // Fully unrolled: the 16 windowed vectors are fixed offsets from the newest one.
    const float* d = kWindow.d;
    const float* newest = v_[slot_];
    Float8 s0 = Zero8(), s1 = Zero8(), s2 = Zero8(), s3 = Zero8();
#pragma GCC unroll 16
    for (int age = 0; age < 16; ++age) {
        const float* vv = newest + age * 64 + (age & 1) * 32;
        const float* dd = d + 32 * age;
        s0 += Load8(vv) * Load8(dd);
        s1 += Load8(vv + 8) * Load8(dd + 8);
        s2 += Load8(vv + 16) * Load8(dd + 16);
        s3 += Load8(vv + 24) * Load8(dd + 24);
    }
    Store8(out, s0);
    Store8(out + 8, s1);
    Store8(out + 16, s2);
    Store8(out + 24, s3);
}

} // namespace vek::mp3::detail
