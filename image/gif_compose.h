// The logical screen as a viewer shows it while each frame is due: frames drawn in order with
// their transparency, and each frame's disposal applied before the next one.
#pragma once

#include "gif_decoder.h"

namespace vekimage {

class VEKIMAGE_API GifCanvas {
public:
    // Starts filled with the background colour (black without a global table).
    explicit GifCanvas(const GifScreen& screen);

    // Draws the frame; pixels() then shows the screen while it is due. The frame's disposal is
    // applied at the next call.
    void draw(const GifFrame& frame);

    int width() const { return width_; }
    int height() const { return height_; }
    // Rows top-down, width x height colours.
    const std::vector<GifColor>& pixels() const { return pixels_; }

private:
    void dispose();

    int width_, height_;
    GifColor background_;
    std::vector<GifColor> pixels_;
    std::vector<GifColor> saved_; // the screen before a "restore to previous" frame
    int disposal_ = 0;
    int left_ = 0, top_ = 0, frameWidth_ = 0, frameHeight_ = 0;
};

} // namespace vekimage
