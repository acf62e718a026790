// Composing the logical screen of a GIF frame by frame, with each frame's disposal.
#include "gif_compose.h"

namespace vekimage {

GifCanvas::GifCanvas(const GifScreen& screen)
    : width_(screen.width), height_(screen.height),
      background_(screen.globalTable ? screen.global[screen.backgroundIndex] : GifColor{}),
      pixels_(size_t(width_) * height_, background_) {}

void GifCanvas::dispose() {
    // Background fill covers only the previous frame's rectangle, which the decoder already cut to
    // the screen, so both loops stay inside pixels_.
    if (disposal_ == 2) {
        for (int y = top_; y < top_ + frameHeight_; ++y)
            for (int x = left_; x < left_ + frameWidth_; ++x)
                pixels_[size_t(y) * width_ + x] = background_;
    } else if (disposal_ == 3 && !saved_.empty()) {
        // Swapping brings back the screen as it was before that frame was drawn; the frame's
        // pixels move into saved_, which is cleared just below.
        pixels_.swap(saved_);
    }
    saved_.clear();
}

void GifCanvas::draw(const GifFrame& frame) {
    dispose();
    disposal_ = frame.disposal;
    left_ = frame.left;
    top_ = frame.top;
    frameWidth_ = frame.width;
    frameHeight_ = frame.height;
    // The copy is taken before drawing, so the next call's dispose() can put back what this frame
    // covers.
    if (disposal_ == 3)
        saved_ = pixels_;
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.pixels.data() + size_t(y) * frame.width;
        GifColor* out = pixels_.data() + size_t(y + frame.top) * width_ + frame.left;
        for (int x = 0; x < frame.width; ++x) {
            // A transparent index leaves the pixel underneath as it was.
            if (frame.transparent && row[x] == frame.transparentIndex)
                continue;
            out[x] = frame.palette[row[x]];
        }
    }
}

} // namespace vekimage
