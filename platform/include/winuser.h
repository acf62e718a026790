// Window classes, windows, message queues, timers, hooks and message boxes: the subset of the
// documented user API the suite calls. Visible windows, painting and input are declared beside these
// by the user-interface half of the layer.
#pragma once

#include "windef.h"
// The clipboard calls belong with the user API, as Windows declares them.
#include "win/clipboard.h"

// Every declaration from here to the matching VEK_END_DECLS at the end of the file sits between
// these two markers, which keeps the whole user API in one block.
VEK_BEGIN_DECLS

typedef DWORD_PTR* PDWORD_PTR;
// A window procedure takes the window, the message number and its two parameters, and returns a
// result whose meaning the message defines; WNDCLASS stores one and CallWindowProc invokes one.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// The callback form of a timer: SetTimer takes it in place of a WM_TIMER message, and the window
// and id it receives are the pair given to SetTimer.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// SetWindowsHookEx installs this; a hook that does not consume the event passes the same code,
// wParam and lParam on through CallNextHookEx.
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
// Called once per window by the Enum*Windows calls with the caller's lParam; as in Win32,
// returning FALSE ends the enumeration early.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// The value passes through WORD, so only the low 16 bits survive: MAKEINTATOM(0x12345) yields the
// pointer value 0x2345, which IS_INTRESOURCE then recognises as a number.
#define MAKEINTATOM(i) ((LPCSTR)((ULONG_PTR)((WORD)(i))))
// Same packing as MAKEINTATOM but typed as a writable string, for the resource and cursor names
// below, for example IDC_ARROW is 32512, or 0x7F00.
#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// True when the pointer value has nothing above bit 15: MAKEINTRESOURCE(32512) shifted right by 16
// is 0, so it counts as an integer name; a string's address is expected to lie above 0xFFFF.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

// ---- Special window handles --------------------------------------------------------------------

#define HWND_BROADCAST ((HWND)0xffff)
// Widened through LONG_PTR, so -3 sign-extends to a full-width pointer value; the negative handles
// below are built the same way.
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
// Zero, the same value as HWND_TOP; which meaning applies depends only on which parameter receives
// it.
#define HWND_DESKTOP ((HWND)0)
#define HWND_TOP ((HWND)0)
// As the insertAfter argument of SetWindowPos these four values name a position in the z-order
// rather than a window.
#define HWND_BOTTOM ((HWND)1)
// -1 and -2 are both negative through LONG_PTR, so they widen to all-ones patterns and cannot
// collide with the small positive HWND_BOTTOM.
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)

// ---- Window messages ---------------------------------------------------------------------------

#define WM_NULL 0x0000
// Message numbers below WM_USER are the system's own; a window procedure forwards the ones it does
// not handle to DefWindowProc.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// As in Win32, GetMessage returns FALSE when this message is retrieved, which is how a message
// loop knows to end; PostQuitMessage produces it.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
// Sent before WM_CREATE, with the same CREATESTRUCT in lParam; WM_NCDESTROY is the last message a
// window receives.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
// WM_KEYFIRST and WM_KEYLAST bound the keyboard messages, 0x0100 through 0x0108, for the filterMin
// and filterMax arguments of GetMessage and PeekMessage.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
// The wParam carries one of the SC_ commands below.
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
// WM_MOUSEFIRST to WM_MOUSELAST, 0x0200 to 0x020A, is the filter range that covers the client-area
// mouse messages, the wheel included.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_DROPFILES 0x0233
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
#define WM_HOTKEY 0x0312
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
// Numbers from WM_USER up to below WM_APP are private to a window class, so the same number means
// different things to different classes; the DM_ messages below use WM_USER + 0 to + 2.
#define WM_USER 0x0400
// Numbers from WM_APP up to 0xBFFF are for the application's own use across its classes;
// RegisterWindowMessage supplies numbers shared by name.
#define WM_APP 0x8000

// WM_PARENTNOTIFY, WM_SIZE and WM_ACTIVATE details.
#define SIZE_RESTORED 0
// The SIZE_ values arrive in WM_SIZE's wParam, with the new client width and height in the low and
// high words of lParam.
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// The WA_ values are the low word of WM_ACTIVATE's wParam.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// ---- Window styles -----------------------------------------------------------------------------

#define WS_OVERLAPPED 0x00000000L
// WS_POPUP and WS_CHILD are separate bits of the same style word; a window is meant to carry at
// most one of them, and WS_OVERLAPPED is simply neither.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// WS_CAPTION is the two bits of WS_BORDER and WS_DLGFRAME together: 0x00800000 | 0x00400000 =
// 0x00C00000, so testing for a caption must compare both bits, not just check for any.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP and WS_MINIMIZEBOX share 0x00020000, as WS_TABSTOP and WS_MAXIMIZEBOX share 0x00010000:
// the bit means tab grouping on a dialog control and a caption button on a top-level window.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_CHILDWINDOW WS_CHILD
#define WS_SIZEBOX WS_THICKFRAME
// The OR works out to 0x00CF0000: caption 0x00C00000, system menu 0x00080000, thick frame
// 0x00040000 and the two box bits 0x00030000.
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// Evaluates to 0x80880000: the popup bit, the border bit and the system menu bit.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

// Extended styles form their own word, passed as exStyle to CreateWindowEx and read through
// GWL_EXSTYLE, so their values may overlap the WS_ values without conflict.
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L

// The int value -2147483648, INT_MIN; passed as CreateWindowEx's x or width it asks for a default
// position or size instead of a literal coordinate.
#define CW_USEDEFAULT ((int)0x80000000)

// ---- Classes -----------------------------------------------------------------------------------

#define CS_VREDRAW 0x0001
// Class styles apply to every window of the class and are read back through GCL_STYLE.
#define CS_HREDRAW 0x0002
// As in Win32, a class without this bit does not receive WM_LBUTTONDBLCLK and its kin; a second
// quick click arrives as another button-down message.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// RegisterClass copies this description; lpszClassName is the key CreateWindowEx and FindWindow
// later look up.
typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    // cbClsExtra reserves extra bytes once per class, cbWndExtra extra bytes in every window of
    // the class; those per-window bytes are what non-negative GetWindowLongPtr indexes and the
    // DWLP_ offsets address.
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    // Either a string or a MAKEINTRESOURCE number, as the resource calls accept both forms.
    LPCSTR lpszMenuName;
    // May also be an atom from an earlier registration, packed with MAKEINTATOM.
    LPCSTR lpszClassName;
} WNDCLASS, *PWNDCLASS, *LPWNDCLASS;

// Callers set cbSize to sizeof(WNDCLASSEX) before the call; the fields match WNDCLASS in the same
// order, with cbSize in front and the small icon at the end.
typedef struct tagWNDCLASSEX {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEX, *PWNDCLASSEX, *LPWNDCLASSEX;

// Returns the class atom, usable wherever a class name is expected through MAKEINTATOM; 0 reports
// failure.
ATOM WINAPI RegisterClass(const WNDCLASS* wc);
ATOM WINAPI RegisterClassEx(const WNDCLASSEX* wc);
BOOL WINAPI UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL WINAPI GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS wc);
BOOL WINAPI GetClassInfoEx(HINSTANCE instance, LPCSTR className, LPWNDCLASSEX wc);
int WINAPI GetClassName(HWND hwnd, LPSTR buffer, int bufferSize);

// The GCLP_ indexes hold pointer-sized values and go through GetClassLongPtr; the GCL_ ones fit 32
// bits and also work with GetClassLong.
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)

// The getter returns ULONG_PTR while the setter takes LONG_PTR; the setter returns the value that
// was replaced.
ULONG_PTR WINAPI GetClassLongPtr(HWND hwnd, int index);
ULONG_PTR WINAPI SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);
DWORD WINAPI GetClassLong(HWND hwnd, int index);
DWORD WINAPI SetClassLong(HWND hwnd, int index, LONG value);

// ---- Windows -----------------------------------------------------------------------------------

typedef struct tagCREATESTRUCT {
    // Receives the param argument of CreateWindowEx, which lets a window procedure get at
    // per-window data during WM_NCCREATE and WM_CREATE.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // The geometry runs cy, cx, y, x, the reverse of CreateWindowEx's x, y, width, height, so the
    // fields must be read by name and never copied positionally.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

// WM_GETMINMAXINFO's lParam; a handler edits the fields in place, each POINT holding x as a width
// or left edge and y as a height or top edge.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    // The smallest and largest size an interactive resize may produce.
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

// lParam of WM_STYLECHANGING and WM_STYLECHANGED; wParam says whether GWL_STYLE or GWL_EXSTYLE is
// changing.
typedef struct tagSTYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

// Returns NULL on failure; param reaches the new window's procedure as
// CREATESTRUCT.lpCreateParams.
HWND WINAPI CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                           int y, int width, int height, HWND parent, HMENU menu,
                           HINSTANCE instance, LPVOID param);
// Each argument appears once in the expansion, so each expression is evaluated exactly once; only
// exStyle is fixed, at 0.
#define CreateWindow(className, windowName, style, x, y, w, h, parent, menu, instance, param) \
    CreateWindowEx(0, className, windowName, style, x, y, w, h, parent, menu, instance, param)
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI IsChild(HWND parent, HWND hwnd);

// Negative indexes name the window's own fields; zero and above address the cbWndExtra bytes of
// its class.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
// GWLP_ID and GWL_ID share -12; a control's ID is the same number a parent sees in WM_COMMAND.
#define GWLP_ID (-12)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
// Pointer-sized storage for the application; a common pattern stores a pointer here during
// WM_CREATE and reads it back in later messages.
#define GWLP_USERDATA (-21)

// Pointer-sized values (procedures, handles, user data) need the LongPtr calls: the 32-bit ones
// refuse the pointer indexes rather than cut a pointer in half.
LONG_PTR WINAPI GetWindowLongPtr(HWND hwnd, int index);
// Returns the value replaced; setting GWLP_WNDPROC this way and forwarding through CallWindowProc
// to the returned procedure is how a window is subclassed.
LONG_PTR WINAPI SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG WINAPI GetWindowLong(HWND hwnd, int index);
LONG WINAPI SetWindowLong(HWND hwnd, int index, LONG value);

BOOL WINAPI SetWindowText(HWND hwnd, LPCSTR text);
// As in Win32, the result is the number of characters copied, without the terminating zero;
// GetWindowTextLength sizes the buffer beforehand.
int WINAPI GetWindowText(HWND hwnd, LPSTR buffer, int bufferSize);
int WINAPI GetWindowTextLength(HWND hwnd);

HWND WINAPI GetParent(HWND hwnd);
// Returns the previous parent, or NULL on failure.
HWND WINAPI SetParent(HWND hwnd, HWND newParent);
// Returns the id of the thread that created the window, and writes its process id when processId
// is not NULL.
DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// Takes one of the GW_ relations; GW_CHILD gives the first child, and GW_HWNDNEXT from there walks
// its siblings.
HWND WINAPI GetWindow(HWND hwnd, UINT relation);

#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
// GA_PARENT gives the parent only, GA_ROOT climbs parents to the top-level window, GA_ROOTOWNER
// follows owners as well.
HWND WINAPI GetAncestor(HWND hwnd, UINT flags);

HWND WINAPI FindWindow(LPCSTR className, LPCSTR windowName);
// Searches the children of parent after childAfter, so passing the previous result back in
// enumerates every match; a NULL name or class matches any.
HWND WINAPI FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL WINAPI EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);

// The default handling for each system message; a window procedure returns its result for messages
// it does not handle itself.
LRESULT WINAPI DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Messages and queues -----------------------------------------------------------------------

typedef struct tagMSG {
    // NULL for messages posted to a thread rather than a window; DispatchMessage has no window
    // procedure to deliver those to.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The same values GetMessageTime and GetMessagePos report for the message last retrieved.
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

// PM_NOREMOVE leaves the message in the queue for a later GetMessage; PM_REMOVE takes it out like
// GetMessage does.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// With hwnd NULL and both filters 0, any message for the thread qualifies; the call blocks until
// one does.
BOOL WINAPI GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Returns at once, FALSE if nothing qualified, which suits loops that do idle work between
// messages.
BOOL WINAPI PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Generates character messages such as WM_CHAR from key messages, so a loop must call it before
// DispatchMessage for typed text to arrive.
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessage(const MSG* msg);
BOOL WINAPI WaitMessage(void);
// PostMessage queues and returns at once; SendMessage runs the target's procedure and waits for
// its result, which is why an LRESULT comes back only from the latter.
BOOL WINAPI PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT with exitCode as its wParam, which the message loop typically returns as the
// thread's exit value.
void WINAPI PostQuitMessage(int exitCode);
LRESULT WINAPI SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI InSendMessage(void);
BOOL WINAPI ReplyMessage(LRESULT result);
// QS_ flags in the argument select what to report; as in Win32, the high word of the result is
// what is in the queue now and the low word what arrived since the last check.
DWORD WINAPI GetQueueStatus(UINT flags);
LONG WINAPI GetMessageTime(void);
// Packs the position into one DWORD, x in the low word and y in the high word; casting each word
// to short keeps negative coordinates.
DWORD WINAPI GetMessagePos(void);

// WM_COPYDATA's lParam: the bytes are copied to the receiver, in another process too, and are
// valid there only while it handles the message.
typedef struct tagCOPYDATASTRUCT {
    ULONG_PTR dwData;
    // The byte count of lpData; the receiver reads only that many bytes.
    DWORD cbData;
    PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
// A zero result means the call failed or timed out; the target's result comes back through the
// result pointer.
LRESULT WINAPI SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                  UINT timeout, PDWORD_PTR result);

UINT WINAPI RegisterWindowMessage(LPCSTR name);

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
// QS_MOUSE is 0x0002 | 0x0004 = 0x0006 and QS_INPUT adds the key bit for 0x0007.
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
// QS_ALLEVENTS is 0x0007 | 0x0008 | 0x0010 | 0x0020 | 0x0080 = 0x00BF; QS_ALLINPUT then adds sent
// messages, 0x0040, for 0x00FF.
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

// Waits for the handles or for new input of the kinds `wakeMask` names; WAIT_OBJECT_0 + count
// means the input is there.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD milliseconds, DWORD wakeMask);

// ---- Timers ------------------------------------------------------------------------------------

#define USER_TIMER_MINIMUM 0x0000000A
// Elapse values are bounded by USER_TIMER_MINIMUM, 10 milliseconds, and this maximum.
#define USER_TIMER_MAXIMUM 0x7FFFFFFF
// A timer is named by the pair of hwnd and id, so KillTimer must be given the same pair; when proc
// is NULL the window receives WM_TIMER instead.
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id);

// ---- Hooks -------------------------------------------------------------------------------------

#define WH_GETMESSAGE 3
#define HC_ACTION 0
// With WH_GETMESSAGE the hook procedure sees each message GetMessage or PeekMessage is about to
// return, lParam pointing at its MSG; HC_ACTION is the code on which it acts.
HHOOK WINAPI SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);
LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---- Visible windows: placement, state and painting ---------------------------------------------

#define SW_HIDE 0
// SW_SHOWNORMAL equals SW_NORMAL (1), and SW_SHOWMAXIMIZED equals SW_MAXIMIZE (3); the names are
// interchangeable.
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// lParam of WM_SHOWWINDOW when an owner is minimised or restored.
#define SW_PARENTCLOSING 1
#define SW_PARENTOPENING 3

// SWP_ flags tell SetWindowPos which of its arguments to ignore: SWP_NOSIZE drops cx and cy,
// SWP_NOMOVE x and y, SWP_NOZORDER insertAfter.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Asks for the frame to be recalculated, the step that sends WM_NCCALCSIZE, even when the size
// stays the same.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400

// SC_ values arrive in WM_SYSCOMMAND's wParam; as in Win32, the low four bits are used by the
// system, so compare wParam & 0xFFF0.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

// Answers to WM_MOUSEACTIVATE; the EAT variants drop the click that caused the activation.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// RedrawWindow combines these: the INVALIDATE and VALIDATE pairs change the update region, the NOW
// flags paint before returning.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// Flags of ChildWindowFromPointEx; CWP_ALL, 0, skips no child.
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

#define FLASHW_STOP 0

// lParam of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED; a handler may edit the fields of the
// former to change the move.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    // The SWP_ flags of the move, telling which of the fields above apply.
    UINT flags;
} WINDOWPOS, *PWINDOWPOS, *LPWINDOWPOS;

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] comes in as the new window rectangle and goes out as the
// client rectangle.
typedef struct tagNCCALCSIZE_PARAMS {
    // On entry rgrc[0] is the proposed window rectangle; in Win32 the other two rectangles carry
    // the old window and client rectangles.
    RECT rgrc[3];
    PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

// BeginPaint fills this and EndPaint must receive the same structure.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    // The part of the client area to repaint, in client coordinates; drawing outside it is
    // clipped.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL WINAPI ShowWindow(HWND hwnd, int command);
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI BringWindowToTop(HWND hwnd);
// GetWindowRect reports screen coordinates, frame included; GetClientRect reports the client area
// with its origin at 0, 0.
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point);
BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point);
// Converts count points in place; as in Win32, the result packs the horizontal offset in its low
// word and the vertical in its high word.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL WINAPI IsWindowVisible(HWND hwnd);
BOOL WINAPI IsIconic(HWND hwnd);
BOOL WINAPI IsZoomed(HWND hwnd);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND hwnd);
// Returns the window that had the focus before.
HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetFocus(void);
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetActiveWindow(void);
BOOL WINAPI SetForegroundWindow(HWND hwnd);
HWND WINAPI GetForegroundWindow(void);
HWND WINAPI GetTopWindow(HWND hwnd);
// Expands to GetWindow, so it is only meaningful with GW_HWNDNEXT or GW_HWNDPREV.
#define GetNextWindow(hwnd, relation) GetWindow(hwnd, relation)
HWND WINAPI GetDesktopWindow(void);
// Takes a screen point; ChildWindowFromPoint below takes one in the parent's client coordinates
// and looks only at direct children.
HWND WINAPI WindowFromPoint(POINT point);
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
BOOL WINAPI FlashWindow(HWND hwnd, BOOL invert);
// The system owns `region` after a successful call.
int WINAPI SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies into a region the caller already owns, unlike SetWindowRgn, which takes ownership.
int WINAPI GetWindowRgn(HWND hwnd, HRGN region);

// A NULL rect invalidates the whole client area; the repaint happens later, as WM_PAINT.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect);
BOOL WINAPI ValidateRgn(HWND hwnd, HRGN region);
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Sends WM_PAINT at once when the update region is not empty, instead of waiting for the queue to
// produce it.
BOOL WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Each GetDC or GetWindowDC must be paired with ReleaseDC on the same window; BeginPaint's DC goes
// back through EndPaint instead.
HDC WINAPI GetDC(HWND hwnd);
HDC WINAPI GetWindowDC(HWND hwnd);
int WINAPI ReleaseDC(HWND hwnd, HDC hdc);

// ---- Mouse, keyboard and cursors ----------------------------------------------------------------

#define MK_LBUTTON 0x0001
// MK_ flags are the wParam of the mouse messages, telling which buttons and modifier keys were
// down.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
// One notch of the wheel: a delta of 240 means two notches, -120 one notch toward the user.
#define WHEEL_DELTA 120
// The short cast restores the sign: a high word of 0xFF88 reads as -120.
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
// VK_SHIFT, VK_CONTROL and VK_MENU are the side-independent keys; VK_LSHIFT through VK_RMENU name
// each side. VK_MENU is the Alt key.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The keypad digits are consecutive, so digit n is VK_NUMPAD0 + n: 7 gives 0x60 + 7 = 0x67.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// Likewise VK_F1 + n - 1 is function key n: F12 is 0x70 + 11 = 0x7B. Letters and digits have no
// VK_ names here; their codes are the uppercase ASCII characters.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// Returns the previous capture window; while captured, mouse messages go to hwnd wherever the
// pointer is.
HWND WINAPI SetCapture(HWND hwnd);
BOOL WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);
// The result is negative when the key is down; its low bit is the toggle state used by keys such
// as VK_CAPITAL.
SHORT WINAPI GetKeyState(int key);
SHORT WINAPI GetAsyncKeyState(int key);
// Fills an array of 256 bytes, one per virtual key code.
BOOL WINAPI GetKeyboardState(PBYTE state);

// The IDC_ numbers are MAKEINTRESOURCE values for LoadCursor with a NULL instance; IDC_ARROW
// shares 32512 with IDI_APPLICATION, and the call decides which is meant.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// lParam of WM_QUERYENDSESSION and WM_ENDSESSION.
#define ENDSESSION_CLOSEAPP 0x00000001
#define ENDSESSION_CRITICAL 0x40000000
#define ENDSESSION_LOGOFF 0x80000000

// WM_NCHITTEST answers.
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
// A procedure that answers HTCAPTION from WM_NCHITTEST for a point makes a drag there move the
// window.
#define HTCAPTION 2

// Standard cursors by IDC_ number (instance NULL), or cursor files through LoadImage.
HCURSOR WINAPI LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI LoadCursorFromFile(LPCSTR path);
// Returns the cursor replaced, so it can be restored later.
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor(void);
// Adjusts a display counter up or down by one and returns its new value; as in Win32, the cursor
// shows while the counter is zero or more.
int WINAPI ShowCursor(BOOL show);

// ---- System metrics and parameters --------------------------------------------------------------

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXDRAG 68
#define SM_CYDRAG 69
// The SM_ numbers are not in ascending order here: 61 and 62 follow 69, and 43 comes next.
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CMOUSEBUTTONS 43
#define SM_MOUSEWHEELPRESENT 75
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

#define SPI_GETWORKAREA 0x0030
#define SPI_GETDRAGFULLWINDOWS 0x0026
// The lines one WHEEL_DELTA of wheel rotation should scroll.
#define SPI_GETWHEELSCROLLLINES 0x0068

int WINAPI GetSystemMetrics(int index);
// pvParam points at the result, a RECT for SPI_GETWORKAREA.
BOOL WINAPI SystemParametersInfo(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);
UINT WINAPI GetDoubleClickTime(void);
// The caret's half period in milliseconds (on, then as long off); INFINITE means it never blinks.
UINT WINAPI GetCaretBlinkTime(void);
BOOL WINAPI SetCaretBlinkTime(UINT milliseconds);

// ---- Standard controls: edit, static, button, list box, combo box, scroll bars -----------------

#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_COMPAREITEM 0x0039

// Answers to WM_GETDLGCODE, saying which keys a control wants instead of the dialog;
// DLGC_WANTALLKEYS and DLGC_WANTMESSAGE share 0x0004.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// WM_NOTIFY's lParam points at a structure that begins with this header, so a handler reads code
// first and then casts to the larger type.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

// Edit
#define ES_LEFT 0x0000L
// ES_LEFT, ES_CENTER and ES_RIGHT are values of the two low bits, not independent flags.
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

// EN_ codes arrive in the high word of WM_COMMAND's wParam, with the control ID in the low word
// and the control's handle in lParam.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// The selection comes back packed, the start in the low word and the end in the high word.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
#define EM_GETLINE 0x00C4
#define EM_LIMITTEXT 0x00C5
// Another name for EM_LIMITTEXT, the same message.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_SETMARGINS 0x00D3
#define EM_GETMARGINS 0x00D4
#define EM_GETLIMITTEXT 0x00D5
#define EM_POSFROMCHAR 0x00D6
#define EM_CHARFROMPOS 0x00D7

#define EC_LEFTMARGIN 0x0001
#define EC_RIGHTMARGIN 0x0002
#define EC_USEFONTINFO 0xFFFF

// Static
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
// The SS_ types are values, not bits: a style 0x0000010E (SS_NOTIFY | SS_BITMAP) masked with 0x1F
// gives 0x0E, SS_BITMAP, so compare after masking.
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

// STN_ notifications are sent only by static controls with SS_NOTIFY.
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

// Button
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_PUSHBOX 0x0000000AL
#define BS_OWNERDRAW 0x0000000BL
// Button types are values in the low four bits: BS_AUTORADIOBUTTON | BS_PUSHLIKE, 0x1009, masked
// with 0x0F gives 9.
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_TEXT 0x00000000L
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
// BS_CENTER, 0x300, is BS_LEFT | BS_RIGHT together, so horizontal alignment is a two-bit field;
// BS_VCENTER does the same with BS_TOP and BS_BOTTOM for 0xC00.
#define BS_CENTER 0x00000300L
#define BS_TOP 0x00000400L
#define BS_BOTTOM 0x00000800L
#define BS_VCENTER 0x00000C00L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7

// BM_GETCHECK answers with one of the first three values; BST_PUSHED and BST_FOCUS come from
// BM_GETSTATE.
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
// Alternative names for BN_HILITE, BN_UNHILITE and BN_DOUBLECLICKED, with the same values.
#define BN_PUSHED BN_HILITE
#define BN_UNPUSHED BN_UNHILITE
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// List box
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NODATA 0x2000L
#define LBS_NOSEL 0x4000L
// The OR is 0x00A00003: notify and sort in the low bits, the vertical scroll bar 0x00200000 and
// the border 0x00800000.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_OKAY 0
// Messages return LB_ERR and LB_ERRSPACE as their LRESULT, so results must be compared as signed
// values.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// Returns the new item's index; in a list box with LBS_SORT that index is where sorting placed it,
// not necessarily the end.
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_SELITEMRANGEEX 0x0183
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
// wParam is the index to search after, -1 for the whole list; LB_FINDSTRING matches a prefix,
// LB_FINDSTRINGEXACT the whole string, both ignoring case.
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SELITEMRANGE 0x019B
#define LB_SETANCHORINDEX 0x019C
#define LB_GETANCHORINDEX 0x019D
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
// Returns the nearest item in the low word and 1 in the high word when the point lies outside
// every item.
#define LB_ITEMFROMPOINT 0x01A9

// List box notifications other than LBN_ERRSPACE need LBS_NOTIFY; CBN_ERRSPACE is -1, not -2 as
// here.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Combo box
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// CBS_DROPDOWNLIST is 3, the two type bits of CBS_SIMPLE and CBS_DROPDOWN together, so the combo
// type is a two-bit value.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L

#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158

#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// Owner draw
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5

#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004

#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_NOACCEL 0x0100
#define ODS_NOFOCUSRECT 0x0200
#define ODS_COMBOBOXEDIT 0x1000

// WM_DRAWITEM's lParam for owner-drawn controls and menu items; CtlType, one of the ODT_ values,
// says which.
typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    // As in Win32, -1 here means the list is empty and only the focus rectangle needs drawing.
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    // The DC is ready for drawing into rcItem; the control, not the handler, releases it.
    HDC hDC;
    RECT rcItem;
    // The value stored with LB_SETITEMDATA or CB_SETITEMDATA, or the item's data when no strings
    // are kept.
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

// A handler fills itemHeight, and itemWidth for menus, before the first drawing of the item.
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *PMEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

// Used to sort owner-drawn items that keep no strings; the handler answers -1, 0 or 1 for item 1
// before, equal to or after item 2.
typedef struct tagCOMPAREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    ULONG_PTR itemData1;
    UINT itemID2;
    ULONG_PTR itemData2;
    DWORD dwLocaleId;
} COMPAREITEMSTRUCT, *PCOMPAREITEMSTRUCT, *LPCOMPAREITEMSTRUCT;

typedef struct tagDELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
} DELETEITEMSTRUCT, *PDELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;

// Rectangles
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI SetRectEmpty(LPRECT rect);
BOOL WINAPI CopyRect(LPRECT to, const RECT* from);
// Grows the rectangle on every side: {10,10,20,20} with dx 2 and dy 3 becomes {8,7,22,23};
// negative values shrink it.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
// Empty means right <= left or bottom <= top.
BOOL WINAPI IsRectEmpty(const RECT* rect);
// Right and bottom edges are outside: {0,0,10,10} contains (9,9) but not (10,5).
BOOL WINAPI PtInRect(const RECT* rect, POINT point);
BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
// Returns FALSE and leaves out empty when the two do not overlap.
BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b);
BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b);

// Scroll bars
#define SM_CYVSCROLL 20
// These two SM_ indexes belong with the list above and work with GetSystemMetrics the same way.
#define SM_CXHSCROLL 21
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTBORDER 18

#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L

// SB_HORZ and SB_VERT address a window's own bars; SB_CTL makes hwnd a scroll bar control itself.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

// The SB_ codes are the low word of WM_HSCROLL and WM_VSCROLL's wParam; the LEFT and UP names
// share values because one message tells which bar is meant.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
// The 16-bit position in the high word of wParam cannot hold large ranges; GetScrollInfo with
// SIF_TRACKPOS reads nTrackPos at full width.
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
// The OR is 0x17: range, page, position and track position, leaving out SIF_DISABLENOSCROLL.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

typedef struct tagSCROLLINFO {
    UINT cbSize;
    // Only the fields named by these SIF_ bits are read or written.
    UINT fMask;
    int nMin;
    int nMax;
    // With a page, as in Win32, the highest position is nMax - nPage + 1: nMin 0, nMax 99 and
    // nPage 10 stop the thumb at 90.
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

// Flags of ScrollWindowEx; they share numbers with the SW_ show commands but go to a different
// parameter.
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

// Returns the resulting position; SetScrollPos below returns the previous one.
int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int WINAPI GetScrollPos(HWND hwnd, int bar);
BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos);
BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);
int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip,
                          HRGN update, LPRECT updateRect, UINT flags);
BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

// ---- Message boxes -----------------------------------------------------------------------------

#define MB_OK 0x00000000L
// The type takes the low four bits, the icon the next four and the default button the four after:
// MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 = 0x124, and masking with MB_TYPEMASK gives back 4.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

// The ID values MessageBox returns, one per button pressed.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

int WINAPI MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The type is an MB_ icon value that chooses the sound.
BOOL WINAPI MessageBeep(UINT type);

// ---- Menus -------------------------------------------------------------------------------------

#define WM_UNINITMENUPOPUP 0x0125
#define WM_MENUCHAR 0x0120
#define SC_KEYMENU 0xF100
#define SC_MOUSEMENU 0xF090
#define SC_ARRANGE 0xF110
#define SC_NEXTWINDOW 0xF040

// Several MF_ flags share a bit: MF_APPEND with MF_OWNERDRAW (0x100), MF_DELETE with
// MF_USECHECKBITMAPS (0x200), MF_CHANGE with MF_HILITE (0x80), MF_REMOVE with MF_DEFAULT (0x1000);
// each call reads only the meanings it takes.
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
// MF_BYCOMMAND is 0 and so the default: item arguments are command IDs unless MF_BYPOSITION is
// set.
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
// MFT_ flags go into MENUITEMINFO.fType, where 0x200 means a radio mark rather than
// MF_USECHECKBITMAPS.
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

// MFS_GRAYED, 3, is MF_GRAYED | MF_DISABLED together, and MFS_DISABLED is the same value.
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

// The MIIM_ bits set fMask, naming which MENUITEMINFO fields a call reads or fills.
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
// MIIM_TYPE covers fType and dwTypeData together; MIIM_FTYPE and MIIM_STRING split them.
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

typedef struct tagMENUITEMINFO {
    // Set to sizeof(MENUITEMINFO) before each call.
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    // The item's text when the type is a string; as in Win32, GetMenuItemInfo fills it up to cch
    // characters and writes the text length back into cch.
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
} MENUITEMINFO, *LPMENUITEMINFO;
typedef const MENUITEMINFO* LPCMENUITEMINFO;

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
// TrackPopupMenu then returns the chosen command ID, 0 if none, instead of sending it to hwnd as
// WM_COMMAND.
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L

// rcExclude, in screen coordinates, is an area the popup is placed to avoid covering.
typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

// WM_MENUCHAR answers, in the high word.
#define MNC_IGNORE 0
// The answer to WM_MENUCHAR puts one of these in the high word and an item index in the low:
// MAKELONG(3, MNC_EXECUTE) is 0x00020003.
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

// CreateMenu makes a menu bar for SetMenu; CreatePopupMenu makes a menu for TrackPopupMenu or a
// submenu.
HMENU WINAPI CreateMenu(void);
HMENU WINAPI CreatePopupMenu(void);
BOOL WINAPI DestroyMenu(HMENU menu);
BOOL WINAPI IsMenu(HMENU menu);
BOOL WINAPI AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL WINAPI InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL WINAPI ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL WINAPI InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
BOOL WINAPI SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
BOOL WINAPI GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info);
BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags);
int WINAPI GetMenuItemCount(HMENU menu);
// As in Win32, an item that opens a submenu has no command ID and answers 0xFFFFFFFF.
UINT WINAPI GetMenuItemID(HMENU menu, int position);
HMENU WINAPI GetSubMenu(HMENU menu, int position);
// Returns the previous check state, or 0xFFFFFFFF when the item does not exist.
DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
int WINAPI GetMenuString(HMENU menu, UINT item, LPSTR buffer, int bufferSize, UINT flags);
BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
// A shown popup menu's item, in screen coordinates.
BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect);
LONG WINAPI GetMenuCheckMarkDimensions(void);
HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL revert);
// A window's menu bar: the top-level window shows it above its client area, which shrinks by
// the bar's height; DrawMenuBar repaints it after the menu changed.
BOOL WINAPI SetMenu(HWND hwnd, HMENU menu);
HMENU WINAPI GetMenu(HWND hwnd);
BOOL WINAPI DrawMenuBar(HWND hwnd);
// The reserved argument is the one TrackPopupMenuEx drops; it is passed as 0.
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd,
                           const RECT* rect);
BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params);
BOOL WINAPI EndMenu(void);

// ---- Resources ---------------------------------------------------------------------------------

#define RT_CURSOR MAKEINTRESOURCE(1)
// Resource types are small integers packed with MAKEINTRESOURCE, so they pass IS_INTRESOURCE.
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
// Each group type is its single type plus 11: RT_CURSOR 1 gives 12, RT_ICON 3 gives 14.
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// The standard icons with `instance` NULL, or an icon compiled into the module.
HICON WINAPI LoadIcon(HINSTANCE instance, LPCSTR name);
// Returns the number of characters copied, 0 when the string does not exist.
int WINAPI LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize);

// ---- Dialog boxes ------------------------------------------------------------------------------

#define WM_NEXTDLGCTL 0x0028
// These sit in the WM_USER range and so mean what they do only to dialog windows.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
// DM_GETDEFID puts this marker in the high word of its result, beside the default button's ID in
// the low word, when a default button exists.
#define DC_HASDEFID 0x534B

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
// Evaluates to 0x48, DS_SETFONT 0x40 plus DS_FIXEDSYS 0x08.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Byte offsets into a dialog window's extra bytes: with 8-byte pointers DWLP_DLGPROC is 8 and
// DWLP_USER 16; with 4-byte pointers, 4 and 8.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + (int)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (int)sizeof(DLGPROC))
// Three pointer slots and 6 more bytes: 3 * 8 + 6 = 30 with 8-byte pointers, 18 with 4-byte ones;
// a class registered for dialogs sets cbWndExtra to at least this.
#define DLGWINDOWEXTRA ((int)(3 * sizeof(LONG_PTR)) + 6)

#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

// Returns nonzero when it handled the message; a result for the sender goes into DWLP_MSGRESULT
// instead.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#pragma pack(push, 2)
// Packed to 2 bytes, the header takes 18 bytes: two DWORDs, the WORD count and four shorts, with
// no padding.
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    // The number of DLGITEMTEMPLATE entries that follow the header; x, y, cx and cy are in dialog
    // units.
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE, *LPDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;

// An item header is also 18 bytes: two DWORDs, four shorts and the WORD id.
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
} DLGITEMTEMPLATE, *LPDLGITEMTEMPLATE;
#pragma pack(pop)

// Runs the dialog modally and returns the value its procedure passed to EndDialog; initParam
// reaches WM_INITDIALOG as lParam.
INT_PTR WINAPI DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner,
                              DLGPROC proc, LPARAM initParam);
INT_PTR WINAPI DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate,
                                      HWND owner, DLGPROC proc, LPARAM initParam);
// Returns at once with a modeless dialog, whose keyboard navigation needs IsDialogMessage in the
// thread's message loop.
HWND WINAPI CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                              LPARAM initParam);
HWND WINAPI CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate,
                                      HWND owner, DLGPROC proc, LPARAM initParam);
// Each macro passes 0 as initParam, so WM_INITDIALOG gets lParam 0.
#define DialogBox(i, t, o, p) DialogBoxParam(i, t, o, p, 0)
#define DialogBoxIndirect(i, t, o, p) DialogBoxIndirectParam(i, t, o, p, 0)
#define CreateDialog(i, t, o, p) CreateDialogParam(i, t, o, p, 0)
#define CreateDialogIndirect(i, t, o, p) CreateDialogIndirectParam(i, t, o, p, 0)
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
LRESULT WINAPI DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// When it returns TRUE the message was handled, and the loop must not translate or dispatch it
// again.
BOOL WINAPI IsDialogMessage(HWND dialog, LPMSG msg);
HWND WINAPI GetDlgItem(HWND dialog, int id);
int WINAPI GetDlgCtrlID(HWND hwnd);
BOOL WINAPI SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT WINAPI GetDlgItemText(HWND dialog, int id, LPSTR buffer, int bufferSize);
BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// translated comes back FALSE when the text is not a number, since a valid 0 cannot tell the two
// apart.
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT WINAPI SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
// Checks the button with ID check and unchecks the others with IDs from first to last inclusive.
BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// The horizontal base unit is in the low word and the vertical in the high; as in Win32, an x
// dialog unit is a quarter of the first and a y unit an eighth of the second, so with 8 and 16 a
// width of 100 units is 200 pixels.
LONG WINAPI GetDialogBaseUnits(void);
// Converts the rectangle from dialog units to pixels in place, with the dialog's own font.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);

// Closes the block VEK_BEGIN_DECLS opened at the top of the declarations.
VEK_END_DECLS
