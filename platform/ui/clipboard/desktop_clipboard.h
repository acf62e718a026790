// The seam between the process's clipboard and the desktop's (Qt's QClipboard). Only the GUI
// thread talks to the toolkit: on other threads these do nothing and the clipboard stays the
// process's own.
#pragma once

#include <windef.h>

namespace platform::clipboard {

// Takes in the desktop's content when another program has put something there since we last
// looked (the store then mirrors it).
void desktopRefresh();
// Offers the process's content to the desktop after it changed; data is rendered when another
// program asks for it.
void desktopPublish();
// A foreign format's data as a new handle (global block, or bitmap for CF_BITMAP); null when the
// desktop no longer has it.
HANDLE desktopFetch(UINT format);

} // namespace platform::clipboard
