// Polyphase synthesis filter bank: 32 sub-band samples in, 32 PCM samples out, per channel.
#pragma once

#include <cstddef>

namespace vek::mp3::detail {

class Synthesis {
public:
    void Reset();
    // Runs one step: 32 sub-band samples in `bands`, 32 samples (scaled to 16-bit range) out.
    void Step(const float bands[32], float out[32]);

private:
    // Each V vector is stored twice (slots i and i + 16) so the 16 newest are contiguous.
    alignas(16) float v_[32][64] = {};
    int slot_ = 0;
};

} // namespace vek::mp3::detail
