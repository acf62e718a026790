// The decoder's entry point for fuzzing: everything a file can make it do, without bitmaps.
#include "gif_decoder.h"

using namespace vekimage;

int vekGifFuzzDecode(const BYTE* pData, size_t cbData) {
    if (!pData && cbData)
        return VEKGIF_E_FORMAT;
    // Smaller limits than a load's keep each fuzz input fast; the checks are the same.
    GifLimits limits;
    limits.maxScreenPixels = 16u << 20;
    limits.maxFramePixels = 16u << 20;
    limits.maxTotalPixels = 32u << 20;
    limits.maxFrames = 4096;
    GifDecoder decoder(pData, cbData, limits);
    if (decoder.readHeader() != GifStatus::Frame)
        return VEKGIF_E_FORMAT;
    GifFrame frame;
    for (;;) {
        switch (decoder.next(frame)) {
        case GifStatus::Frame: break;
        case GifStatus::End: return 0;
        default: return VEKGIF_E_FORMAT;
        }
    }
}
