// The end of the desktop session, as the GUI thread's windows hear of it.
#pragma once

namespace platform::ui {

// Asks every top-level window of the GUI thread with WM_QUERYENDSESSION, then tells each window
// asked whether the session ends with WM_ENDSESSION. With `cancelable` one FALSE answer keeps the
// session; otherwise the answers are heard and the session ends anyway. True when it ends.
// Call on the GUI thread, without the kernel lock.
bool endSession(bool cancelable);

// Lets the toolkit's session manager ask the windows before the session ends. GUI thread, once.
void watchSessionEnd();

} // namespace platform::ui
