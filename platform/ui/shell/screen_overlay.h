// What is drawn on the screen DC (GetDC(NULL)) shows on a window of its own above every other:
// an override-redirect window shaped to the pixels drawn, which lets input through. Pixels that
// are black again (a focus rectangle drawn twice) are no longer shown.
#pragma once

namespace platform::gdi {
class Surface;
}

namespace platform::shell {

// Shows the screen surface's drawn pixels now (GUI thread on a real display; else nothing).
void showScreenDrawing(const gdi::Surface& screen);

} // namespace platform::shell
