// Inverse MDCT with windowing and overlap-add for the sub-bands of one granule.
#pragma once

namespace vek::mp3::detail {

// A sub-band's overlap (the second half of its previous block, 18 samples) is kept in the order
// the long-block transform produces it: the sample of time t at OverlapSlot(t).
constexpr int OverlapSlot(int t) {
    if (t >= 9 && t <= 16) return t - 9;
    if (t >= 1 && t <= 8) return 16 - t;
    return t == 17 ? 16 : 17;
}

// Long blocks (block types 0, 1 and 3) of sub-bands [first, end): x holds 18 coefficients per
// sub-band, overlap[sb] the sub-band's overlap (replaced by this block's), and time sample t of
// sub-band sb goes to out[t][sb], with every other sample of odd sub-bands inverted (the filter
// bank's frequency inversion).
void ImdctLongBands(const float* x, float (*overlap)[18], float (*out)[32], int first, int end,
                    int blockType);
// Short blocks: in[w * 6 + k] is coefficient k of window w.
void ImdctShort(const float in[18], float overlap[18], float out[18]);

} // namespace vek::mp3::detail
