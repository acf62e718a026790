// The 512 coefficients of the synthesis window of the polyphase filter bank.
#pragma once

namespace vek::mp3::detail {

extern const float kSynthesisWindow[512];

} // namespace vek::mp3::detail
