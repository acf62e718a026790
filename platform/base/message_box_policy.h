// Message boxes go through a policy, so a box can be the real modal window, an automatic answer
// for unattended runs, or a recorder in a test. Whoever asks first wins:
//   1. a test's policy (vektest.h),
//   2. VEK2_MSGBOX=auto: the default button at once, one line "MessageBox: <title>: <text>"
//      (line breaks as \n) on standard error,
//   3. the default the UI half installs as it loads (the real box and the system sounds),
//   4. when the UI half cannot load: the same line on standard error, answered with the first button.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace platform {

struct MessageBoxPolicy {
    std::function<int(HWND owner, LPCSTR text, LPCSTR caption, UINT type)> box;
    std::function<BOOL(UINT type)> beep; // may be empty: beeps are then silent
};

// The UI half installs the real box here; an empty `box` brings back the text fallback.
void setDefaultMessageBoxPolicy(MessageBoxPolicy policy);
// Tests override every other policy; an empty `box` removes the override.
void setTestMessageBoxPolicy(MessageBoxPolicy policy);

// The buttons a box of this type shows, and the one its MB_DEFBUTTONn flag makes the default
// (the first when that button does not exist). 0 for an unknown type.
int messageBoxFirstButton(UINT type);
int messageBoxDefaultButton(UINT type);

// "MessageBox: <title>: <text>" with every line break written as the two characters \n.
std::string messageBoxLine(LPCSTR caption, LPCSTR text);

} // namespace platform
