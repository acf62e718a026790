// Mouse and keyboard input: Qt events become the window messages Windows posts, with virtual-key
// codes, MK_ flags and client coordinates; the key-state table behind GetKeyState follows them.
#pragma once

#include <windows.h>

#include <QPoint>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace platform::ui {

enum class MouseAction { Press, Release, DoubleClick, Move };

// Call without the kernel lock.
void postMouse(HWND hwnd, MouseAction action, const QMouseEvent& event);
void postWheel(HWND hwnd, const QWheelEvent& event);
void postKey(HWND hwnd, bool down, const QKeyEvent& event);
// Remembers an input message the toolkit posted, so that taking it off the queue does what goes
// with input. Kernel lock held.
void markInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The message core's messageTaken hook for toolkit input: the key state GetKeyState reports
// follows it, and a mouse message brings WM_NCHITTEST, WM_MOUSEACTIVATE (with the activation it
// asks for) and WM_SETCURSOR; false when the click is swallowed.
bool inputTaken(MSG* msg);
// GetKeyState's table follows an input message the thread took. Call without the kernel lock.
void noteTakenInput(const MSG& msg);
// The Windows virtual-key code of a Qt key, 0 when there is none.
int virtualKeyOf(int qtKey);
// TranslateMessage: WM_CHAR / WM_SYSCHAR for the characters a key-down produced.
BOOL translateKey(const MSG* msg);

} // namespace platform::ui
