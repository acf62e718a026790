// What every standard and common control shares: its per-window state, the notifications it sends
// its parent (WM_COMMAND, WM_NOTIFY), the colours the parent chooses (WM_CTLCOLOR*), the font it
// was given (WM_SETFONT), and a few drawing helpers that give the controls one plain desktop look.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace platform::ui::controls {

// Every control class keeps its state object behind the first pointer of its window extra bytes.
constexpr int kStateBytes = sizeof(void*);

struct ControlState {
    virtual ~ControlState() = default;
    HFONT font = nullptr; // as WM_SETFONT set it; null means the default font
    HWND notify = nullptr; // who hears notifications, when not the parent (a combo's list)
};

template <class State> State* stateOf(HWND hwnd) {
    return static_cast<State*>(reinterpret_cast<ControlState*>(GetWindowLongPtr(hwnd, 0)));
}

// Makes the state on WM_NCCREATE and drops it on WM_NCDESTROY; other messages leave it alone.
template <class State> State* trackState(HWND hwnd, UINT msg) {
    if (msg == WM_NCCREATE) {
        auto* state = new State;
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(static_cast<ControlState*>(state)));
        return state;
    }
    State* state = stateOf<State>(hwnd);
    if (msg == WM_NCDESTROY && state) {
        SetWindowLongPtr(hwnd, 0, 0);
        delete state;
        return nullptr;
    }
    return state;
}

// Registers one of the layer's own classes for every module (CS_GLOBALCLASS).
bool registerControlClass(const char* name, WNDPROC proc, UINT style = CS_DBLCLKS,
                          LPCSTR cursor = IDC_ARROW);
// Whether a window is one of the layer's controls (its class procedure is one of ours).
bool isLayerControl(HWND hwnd);
// The "Edit" class's own procedure, for controls that subclass their edit and pass the rest on.
WNDPROC editClassProc();

// Who hears a control's notifications: its parent, or the control a pop-up part belongs to.
HWND notifyTarget(HWND control);
WORD controlId(HWND control);
// WM_COMMAND with the control's id and `code`, sent to its parent.
void notifyCommand(HWND control, WORD code);
// WM_NOTIFY: fills the header (hwndFrom, idFrom, code) and sends it; returns the parent's answer.
LRESULT notifyParent(HWND control, UINT code, NMHDR* header);
LRESULT notifySimple(HWND control, UINT code);

// Asks the parent for the control's colours (WM_CTLCOLOREDIT and friends) on `dc`; the parent's
// brush, or the default one for that message when the parent does not choose.
HBRUSH controlBrush(HWND control, HDC dc, UINT ctlColorMessage);
// DefWindowProc's answer to WM_CTLCOLOR*: the system colours of that kind of control.
HBRUSH defaultControlBrush(UINT ctlColorMessage, HDC dc);

// WM_SETFONT / WM_GETFONT for every control; true when `msg` was one of them.
bool fontMessage(HWND hwnd, ControlState& state, UINT msg, WPARAM wParam, LPARAM lParam,
                 LRESULT* result);
HFONT fontOf(const ControlState& state);
// The height of one line of the control's font.
int lineHeight(HWND hwnd, HFONT font);

// Text of a window, as the core keeps it.
std::string windowText(HWND hwnd);
// The window's style bits (GWL_STYLE).
DWORD styleOf(HWND hwnd);

// What the Edit class and the rich edit share: their ES_MULTILINE and ES_READONLY styles,
// EM_SETREADONLY (which draws the field again), and the vertical bar over `lines` lines of which
// `visible` are shown from `first`; the bar stays, disabled, while there is nothing to scroll.
bool multiLine(HWND hwnd);
bool readOnly(HWND hwnd);
void setReadOnly(HWND hwnd, bool on);
void setLineScrollBar(HWND hwnd, int lines, int visible, int first);

// Drawing helpers.
void fillSolid(HDC dc, const RECT& rect, COLORREF color);
void drawFocus(HDC dc, RECT rect);
// The raised push-button face (sunken when pushed), with the dark frame of a default button.
void drawButtonFace(HDC dc, RECT rect, bool pushed, bool isDefault);
// A 13-pixel check box or radio glyph with its top-left corner at x, y.
void drawCheckGlyph(HDC dc, int x, int y, UINT checkState, bool radio, bool enabled);
// The drop or scroll arrow: a small solid triangle centred in `rect`, pointing `direction`
// (0 up, 1 down, 2 left, 3 right).
void drawArrow(HDC dc, const RECT& rect, int direction, COLORREF color);

// The clipboard's text (empty when it holds none) and putting text on it as CF_TEXT, through the
// layer's clipboard; `owner` becomes the clipboard's owner.
std::string clipboardText(HWND owner = nullptr);
void setClipboardText(const std::string& text, HWND owner = nullptr);

} // namespace platform::ui::controls
