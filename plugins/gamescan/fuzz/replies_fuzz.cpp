// libFuzzer entry over the reply handlers of every game and master type: the first byte picks the
// type, the rest is one datagram (fed again from every 64th byte on, so that walks that need a
// first reply reach their later steps). Built only by a fuzzing build.
#include "gamequery.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kTypes[] = {GQ_QUAKE2,           GQ_HERETIC2,          GQ_QUAKE,
                                 GQ_HEXEN2,           GQ_SIN,               GQ_QUAKEWORLD,
                                 GQ_HEXENWORLD,       GQ_UNREAL,            GQ_SHOGO,
                                 GQ_HALFLIFE,         GQ_BLOOD2,            GQ_TRIBES,
                                 GQ_MASTER_QUAKE2,    GQ_MASTER_HERETIC2,   GQ_MASTER_SIN,
                                 GQ_MASTER_QUAKEWORLD, GQ_MASTER_HEXENWORLD, GQ_MASTER_UNREAL,
                                 GQ_MASTER_HALFLIFE,  GQ_MASTER_TRIBES};
    if (size < 1) return 0;
    int type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    return gGameQueryFuzzReply(type, data + 1, size - 1);
}
