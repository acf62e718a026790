// Inverse MDCT with windowing and overlap-add for the sub-bands of one granule.
#pragma once

namespace vek::mp3::detail {

// Long blocks (block types 0, 1 and 3) of sub-bands [first, end): x holds 18 coefficients per
// sub-band, overlap[sb] the second half of the sub-band's previous block (replaced by this
// block's), and time sample t of sub-band sb goes to out[t][sb], with every other sample of odd
// sub-bands inverted (the filter bank's frequency inversion).
void ImdctLongBands(const float* x, float (*overlap)[18], float (*out)[32], int first, int end,
                    int blockType);
// Short blocks: in[w * 6 + k] is coefficient k of window w.
void ImdctShort(const float in[18], float overlap[18], float out[18]);

} // namespace vek::mp3::detail
