// Inverse MDCT with windowing and overlap-add for one sub-band of one granule.
#pragma once

namespace vek::mp3::detail {

// Long blocks (block types 0, 1 and 3): 18 coefficients in, 18 time samples out; `overlap`
// holds the second half of the previous block and receives this block's.
void ImdctLong(const float in[18], float overlap[18], float out[18], int blockType);
// Short blocks: in[w * 6 + k] is coefficient k of window w.
void ImdctShort(const float in[18], float overlap[18], float out[18]);

} // namespace vek::mp3::detail
