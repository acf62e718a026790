// Hooks for tests only: never called by the suite itself.
#pragma once

#include <windef.h>
#include <mmsystem.h>

VEK_BEGIN_DECLS

// Switches the layer clock to manual time (it then stands still until advanced) or back to real time.
void VekTestClockManual(BOOL manual);
// Advances manual time; sleeps, timers and timed waits that fall due run as if that much time passed.
void VekTestClockAdvance(DWORD ms);
// Blocks (in real time, for at most `realTimeoutMs`) until at least `threads` threads are asleep in
// the layer's waits (object waits, Sleep, GetMessage, sent messages). A test calls it before it
// moves the manual clock, so the clock cannot pass a deadline that a late waiter has not yet set.
// FALSE when the time-out passed first.
BOOL VekTestAwaitBlockedThreads(int threads, DWORD realTimeoutMs);

// Message boxes: a test's own policy answers every MessageBox (its answer is what MessageBox
// returns) and hears every MessageBeep; passing NULL for `box` restores the usual policy.
typedef int(CALLBACK* VEKTEST_MSGBOX_PROC)(void* context, HWND owner, LPCSTR text, LPCSTR caption,
                                           UINT type);
typedef void(CALLBACK* VEKTEST_BEEP_PROC)(void* context, UINT type);
void VekTestSetMessageBoxPolicy(VEKTEST_MSGBOX_PROC box, VEKTEST_BEEP_PROC beep, void* context);

// A ready-made recording policy: forgets earlier boxes, then records each box and answers it with
// `answer` (0: the box's default button). VekTestMessageBoxGet copies box `index` (0 = first);
// FALSE when there is no such box. Buffers may be NULL.
void VekTestMessageBoxRecord(int answer);
int VekTestMessageBoxCount(void);
BOOL VekTestMessageBoxGet(int index, LPSTR caption, int captionSize, LPSTR text, int textSize,
                          UINT* type);

// The real modal box answers every MessageBox, even under the offscreen platform, until
// VekTestSetMessageBoxPolicy(NULL, NULL, NULL) puts the usual policy back. The hooks below answer
// it from a message the box's own loop dispatches, or from another thread.
void VekTestUseRealMessageBox(void);
// The innermost real box now open: copies its caption and text (buffers may be NULL); FALSE when
// none is open.
BOOL VekTestMessageBoxShown(LPSTR caption, int captionSize, LPSTR text, int textSize);
// Clicks the button of the open box that answers `id` (IDOK, IDNO...); FALSE when no box is open
// or it has no such button.
BOOL VekTestMessageBoxPress(int id);
// Presses and releases a key on the open box: VK_RETURN, VK_ESCAPE, VK_SPACE, VK_TAB, VK_LEFT or
// VK_RIGHT. FALSE when no box is open or the key is not one of these.
BOOL VekTestMessageBoxKey(int vk);

// Pictures: saves what a device context draws on (a memory DC's bitmap, or the surface another
// DC targets) or a bitmap's pixels as a PNG file. FALSE on a bad handle or an unwritable path.
BOOL VekTestSaveDCImage(HDC hdc, LPCSTR path);
BOOL VekTestSaveBitmapImage(HGDIOBJ bitmap, LPCSTR path);

// Windows: saves a window's client area, its visible children drawn over it, as a PNG file.
BOOL VekTestSaveWindowImage(HWND hwnd, LPCSTR path);
// What the screen shows at a window's client point, as the toolkit last put it there (not the
// window's backing image). FALSE when the window has no widget or the screen cannot be read.
BOOL VekTestShownPixel(HWND hwnd, int x, int y, COLORREF* color);
// Input as the toolkit delivers it to a shown window: a mouse message (WM_MOUSEMOVE or a button's
// down, up or double-click message) at client point x, y, or a key (a virtual-key code) going down
// or up with the text it types (NULL for none). FALSE when the window has no widget.
BOOL VekTestInjectMouse(HWND hwnd, UINT message, int x, int y);
BOOL VekTestInjectKey(HWND hwnd, int vk, BOOL down, LPCSTR text);
// A wheel turn over a shown window at client point x, y: `delta` in WHEEL_DELTA steps (120 a
// notch), positive away from the user. FALSE when the window has no widget.
BOOL VekTestInjectWheel(HWND hwnd, int x, int y, int delta);

// The desktop session ends as when the session manager asks: the GUI thread's top-level windows
// get WM_QUERYENDSESSION and then WM_ENDSESSION. With `cancelable` a window answering FALSE keeps
// the session. TRUE when the session ends. Call on the GUI thread.
BOOL VekTestEndSession(BOOL cancelable);

// Blocks until the thread waits in the layer (for a message, an object, a sleep or a timer)
// with nothing left to do at the current time: it will not move until something is sent or
// posted to it, an object it waits for is signalled, or the clock reaches what it waits for.
// FALSE when `timeoutMs` of real time pass first (the thread is busy, or does not exist).
BOOL VekTestWaitThreadIdle(DWORD threadId, DWORD timeoutMs);

// Audio: blocks until the wave output's playing thread has done everything due at the current
// time (buffers handed to the device, played buffers given back) and waits for the clock or for
// the caller. FALSE for a bad handle.
BOOL VekTestWaveOutSettle(HWAVEOUT out);
// The same for a wave input: buffers filled as far as the clock allows and handed back.
BOOL VekTestWaveInSettle(HWAVEIN in);

// Common dialogs (GetOpenFileName, GetSaveFileName, ChooseFont, ChooseColor, SHBrowseForFolder):
// a recording policy answers each dialog with the next queued answer (cancelling when none is
// left) and records what it asked. Answers use the syntax of VEK2_COMMDLG_<KIND>: paths separated
// by '|', "Face,size[,bold][,italic][,underline][,strikeout][,#RRGGBB]", "#RRGGBB"; NULL, "" or
// "cancel" cancels. VekTestCommonDialogStop puts the usual policy back.
#define VEKTEST_DLG_OPEN 1
#define VEKTEST_DLG_SAVE 2
#define VEKTEST_DLG_FONT 3
#define VEKTEST_DLG_COLOR 4
#define VEKTEST_DLG_FOLDER 5
// FindText and ReplaceText: the answer is what the user does in the modeless dialog, steps
// separated by '|': "next:TEXT", "replace:TEXT>WITH", "all:TEXT>WITH", each optionally followed by
// ",up", ",case", ",word"; "close" (also what an empty answer does) closes the dialog.
#define VEKTEST_DLG_FIND 6
#define VEKTEST_DLG_REPLACE 7
void VekTestCommonDialogRecord(void);
void VekTestCommonDialogAnswer(LPCSTR answer);
void VekTestCommonDialogStop(void);
int VekTestCommonDialogCount(void);
// Dialog `index` (0 = first): its kind, title, and what it started with as one line ("folder=..;
// file=..;filter=..;ext=.." for files, the font as an answer would give it, "#RRGGBB", the
// folder). Buffers may be NULL.
BOOL VekTestCommonDialogGet(int index, UINT* kind, LPSTR title, int titleSize, LPSTR start,
                            int startSize);

VEK_END_DECLS
