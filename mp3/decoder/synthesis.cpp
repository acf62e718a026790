// The filter bank runs a 32-point DCT per step (split recursively into even and odd halves) and
// windows the 16 newest vectors. The window is scaled to the 16-bit output range once.
#include "synthesis.h"

#include <array>
#include <cmath>
#include <cstring>

#include "float_vector.h"
#include "simd_dispatch.h"
#include "synthesis_window.h"

namespace vek::mp3::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

// 1 / (2 cos((2n + 1) pi / 2N)) for the odd half of an N-point stage.
template <int N> struct OddFactors {
    std::array<float, N / 2> f;
    OddFactors() {
        for (int n = 0; n < N / 2; ++n)
            f[n] = static_cast<float>(0.5 / std::cos((2 * n + 1) * kPi / (2 * N)));
    }
};

template <int N> const OddFactors<N> kFactors;

template <int N> [[gnu::always_inline]] inline void Dct(const float* in, float* out) {
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        constexpr int H = N / 2;
        float even[H], odd[H], evenOut[H], oddOut[H];
        const auto& k = kFactors<N>.f;
        for (int n = 0; n < H; ++n) {
            float a = in[n], b = in[N - 1 - n];
            even[n] = a + b;
            odd[n] = (a - b) * k[n];
        }
        Dct<H>(even, evenOut);
        Dct<H>(odd, oddOut);
        for (int i = 0; i < H - 1; ++i) {
            out[2 * i] = evenOut[i];
            out[2 * i + 1] = oddOut[i] + oddOut[i + 1];
        }
        out[N - 2] = evenOut[H - 1];
        out[N - 1] = oddOut[H - 1];
    }
}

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
    Dct<32>(in, out);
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
    for (int i = 0; i < 16; ++i)
        v[i] = x[16 + i];
    v[16] = 0.0f;
    for (int i = 17; i <= 48; ++i)
        v[i] = -x[48 - i];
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
