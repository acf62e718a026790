// What is drawn on the screen DC (GetDC(NULL)) shows on a window of its own above every other:
// an override-redirect window shaped to the pixels drawn, which lets input through. Pixels that
// are black again (a focus rectangle drawn twice) are no longer shown.
#pragma once

namespace platform::gdi {
class Surface;
}

namespace platform::shell {

// Shows the screen surface's drawn pixels when the GUI thread next handles toolkit events (on a
// real display; elsewhere nothing). The surface must outlive the call.
void showScreenDrawing(const gdi::Surface& screen);

} // namespace platform::shell
