// GIF files through the decoder's whole walk: header, every frame, the end.
#include "vekimage.h"

#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vekGifFuzzDecode(data, size);
    return 0;
}
