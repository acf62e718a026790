// Layer III tables: scale-factor bands, pre-emphasis, scale-factor field lengths.
#pragma once

#include <cstdint>

namespace vek::mp3::detail {

// Band widths by rate index (44.1, 48, 32, 22.05, 24, 16, 11.025, 12, 8 kHz).
extern const uint8_t kLongBandWidths[9][22];
extern const uint8_t kShortBandWidths[9][13];
extern const uint8_t kPretab[22];
// MPEG-1 scale-factor field lengths (slen1, slen2) by scalefac_compress.
extern const uint8_t kScalefactorLengths[16][2];
// Lower-rate scale-factor counts per partition: [table][long, short, mixed][partition].
extern const uint8_t kLsfPartitionCounts[6][3][4];

} // namespace vek::mp3::detail
