// The filter bank runs a 32-point DCT per step (one butterfly, then two 16 x 16 products) and
// windows the 16 newest vectors. The window is scaled to the 16-bit output range once.
//
// The 64 values of a V vector are the DCT's 32 outputs, some negated, one twice and one zero. The
// window reads half of each V vector: the first half at even ages, the second at odd ones. Rather
// than building V in its own order, which costs a shuffle for nearly every value, the DCT's
// outputs come out in an order that makes every half-vector the window reads a whole register
// (one needs a single blend); the window's coefficients are stored in the same order with V's
// signs folded in, and the 32 sums are put back in order once per step.
#include "synthesis.h"

#include <cmath>
#include <cstring>

#include "float_vector.h"
#include "simd_dispatch.h"
#include "synthesis_window.h"

namespace vek::mp3::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The DCT's outputs x[k] come as four vectors in natural order: even0 = x0, x2, ..., x14,
// even1 = x16, ..., x30, odd0 = x1, ..., x15, odd1 = x17, ..., x31.
// The DCT after one butterfly: even outputs are a 16-point product of the sums in[n] + in[31 - n],
// odd outputs one of the differences. Columns run across outputs so each input scales whole
// vectors.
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

// V from the DCT, the standard's 64-point matrixing folded onto 32 outputs: v[0..15] =
// x[16..31], v[16] = 0, v[17..48] = -x[31..0], v[49..63] = -x[1..15]. The window reads V[0..31]
// at even ages, which hold x16..x31 only, and V[32..63] at odd ages, which hold x0..x16 only.
//
// The window's 32 sums are kept in four vectors for even ages and four for odd ages; lane m of
// sum `vector` collects output j = EvenAgeOutput / OddAgeOutput(vector, m), chosen so that each
// sum multiplies one of the DCT's vectors as it is (or, once, with x16 blended into lane 0):
//   even ages: even1 (twice), odd1 (twice); odd ages: even0 with x16, even0, odd0 (twice).
int EvenAgeOutput(int vector, int m) {
    switch (vector) {
    case 0: return 2 * m;                         // V[2m] = x(16 + 2m)
    case 1: return m == 0 ? 16 : 32 - 2 * m;      // V[32 - 2m] = -x(16 + 2m); V[16] = 0
    case 2: return 1 + 2 * m;                     // V[1 + 2m] = x(17 + 2m)
    default: return 31 - 2 * m;                   // V[31 - 2m] = -x(17 + 2m)
    }
}
int OddAgeOutput(int vector, int m) {
    switch (vector) {
    case 0: return m == 0 ? 0 : 16 - 2 * m;       // V[32] = -x16; V[48 - 2m] = -x(2m)
    case 1: return 16 + 2 * m;                    // V[48 + 2m] = -x(2m)
    case 2: return 15 - 2 * m;                    // V[47 - 2m] = -x(2m + 1)
    default: return 17 + 2 * m;                   // V[49 + 2m] = -x(2m + 1)
    }
}

// d[age][8 * vector + m]: the window coefficient of that output, V's sign folded in, scaled to the
// 16-bit output range.
struct OrderedWindow {
    alignas(32) float d[16][32];
    OrderedWindow() {
        for (int age = 0; age < 16; ++age)
            for (int vector = 0; vector < 4; ++vector)
                for (int m = 0; m < 8; ++m) {
                    const bool even = age % 2 == 0;
                    const int j = even ? EvenAgeOutput(vector, m) : OddAgeOutput(vector, m);
                    const float sign = !even ? -1.0f : j < 16 ? 1.0f : j == 16 ? 0.0f : -1.0f;
                    d[age][8 * vector + m] = sign * kSynthesisWindow[32 * age + j] * 32768.0f;
                }
    }
};

// Built when the library loads, so the per-step path carries no first-use check.
const OrderedWindow kWindow;

struct DctOutputs {
    Float8 even0, even1, odd0, odd1;
};


VEK_MP3_INLINE DctOutputs Dct32(const float in[32]) {
    alignas(32) float sum[16], diff[16];
    for (int n = 0; n < 16; ++n) {
        sum[n] = in[n] + in[31 - n];
        diff[n] = in[n] - in[31 - n];
    }
#if defined(__GNUC__) || defined(__clang__)
    // Each sum and difference scales whole vectors below. Without AVX2 a value in a register is
    // spread over a vector by two shuffles, while one in memory is spread by its load: this keeps
    // the compiler from carrying the sums over in registers.
    asm("" : : "r"(sum), "r"(diff) : "memory");
#endif
    DctOutputs r{Zero8(), Zero8(), Zero8(), Zero8()};
#pragma GCC unroll 16
    for (int n = 0; n < 16; ++n) {
        r.even0 += Load8(kDct.even[n]) * sum[n];
        r.even1 += Load8(kDct.even[n] + 8) * sum[n];
        r.odd0 += Load8(kDct.odd[n]) * diff[n];
        r.odd1 += Load8(kDct.odd[n] + 8) * diff[n];
    }
    return r;
}

} // namespace

void Synthesis::Reset() {
    std::memset(v_, 0, sizeof(v_));
    slot_ = 0;
}

VEK_MP3_VECTORISED void Synthesis::Step(const float bands[32], float out[32]) {
    const DctOutputs x = Dct32(bands);
    slot_ = (slot_ + 15) & 15;
    // A step's slot holds even1, odd1 (read at even ages), even0 with x16, even0, odd0 (read at
    // odd ages); each slot is stored twice so that the 16 newest are contiguous.
    const Float8 kept[5] = {x.even1, x.odd1, Pick8<8, 1, 2, 3, 4, 5, 6, 7>(x.even0, x.even1),
                            x.even0, x.odd0};
    float* first = v_[slot_];
    float* second = v_[slot_ + 16];
    for (int k = 0; k < 5; ++k) {
        Store8(first + 8 * k, kept[k]);
        Store8(second + 8 * k, kept[k]);
    }

    // Fully unrolled: the 16 windowed slots are fixed offsets from the newest one.
    const float* newest = v_[slot_];
    Float8 e0 = Zero8(), e1 = Zero8(), e2 = Zero8(), e3 = Zero8();
    Float8 o0 = Zero8(), o1 = Zero8(), o2 = Zero8(), o3 = Zero8();
#pragma GCC unroll 8
    for (int age = 0; age < 16; age += 2) {
        const float* ve = newest + age * 64;
        const float* vo = ve + 64;
        const float* de = kWindow.d[age];
        const float* dd = kWindow.d[age + 1];
        const Float8 even1 = Load8(ve), odd1 = Load8(ve + 8);
        e0 += even1 * Load8(de);
        e1 += even1 * Load8(de + 8);
        e2 += odd1 * Load8(de + 16);
        e3 += odd1 * Load8(de + 24);
        const Float8 odd0 = Load8(vo + 32);
        o0 += Load8(vo + 16) * Load8(dd);
        o1 += Load8(vo + 24) * Load8(dd + 8);
        o2 += odd0 * Load8(dd + 16);
        o3 += odd0 * Load8(dd + 24);
    }
    // Outputs 0, 2, ..., 14; 16, 18, ..., 30; 1, 3, ..., 15; 17, 19, ..., 31.
    const Float8 evenLow = e0 + Pick8<0, 7, 6, 5, 4, 3, 2, 1>(o0, o0);
    const Float8 evenHigh = o1 + Pick8<0, 7, 6, 5, 4, 3, 2, 1>(e1, e1);
    const Float8 oddLow = e2 + Pick8<7, 6, 5, 4, 3, 2, 1, 0>(o2, o2);
    const Float8 oddHigh = o3 + Pick8<7, 6, 5, 4, 3, 2, 1, 0>(e3, e3);
    Store8(out, Pick8<0, 8, 1, 9, 2, 10, 3, 11>(evenLow, oddLow));
    Store8(out + 8, Pick8<4, 12, 5, 13, 6, 14, 7, 15>(evenLow, oddLow));
    Store8(out + 16, Pick8<0, 8, 1, 9, 2, 10, 3, 11>(evenHigh, oddHigh));
    Store8(out + 24, Pick8<4, 12, 5, 13, 6, 14, 7, 15>(evenHigh, oddHigh));
}

} // namespace vek::mp3::detail
