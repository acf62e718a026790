// The wave output's volume word: two 16-bit channel volumes, 0xFFFF being full.
#include "vekmp3.h"

namespace {

WORD ChannelVolume(int percent) {
    if (percent <= 0) return 0;
    double value = percent * 0.01 * 65536.0;
    return value >= 0xFFFF ? (WORD)0xFFFF : (WORD)value;
}

} // namespace

DWORD vekMP3VolumeValue(int nLeft, int nRight) {
    return (DWORD)ChannelVolume(nLeft) | (DWORD)ChannelVolume(nRight) << 16;
}
