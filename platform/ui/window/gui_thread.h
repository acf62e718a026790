// The GUI thread: the first thread that shows a window owns every widget. Its waits pump Qt's
// events, so toolkit input turns into messages while the thread sits in GetMessage, SendMessage or
// any other wait.
#pragma once

#include <windef.h>

#include <QRect>

namespace platform::ui {

// Makes the calling thread the GUI thread if there is none yet; true when it is the GUI thread.
bool claimGuiThread();
bool onGuiThread();
// False on the offscreen platform, which has no stacking, activation or grabs to ask for.
bool toolkitManagesWindows();
// Handles pending toolkit events now (GUI thread only; a no-op elsewhere).
void processGuiEvents();

// A top-level widget was moved or resized by the toolkit: update the record and post WM_MOVE /
// WM_SIZE when it differs from what the layer set.
void noteGeometryFromToolkit(HWND hwnd, const QRect& geometry);

} // namespace platform::ui
