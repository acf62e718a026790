// How visible windows plug into the message core: the hooks it calls at creation, showing and
// destruction, the messages it asks us to make (WM_PAINT), and default processing for the messages
// that need a screen.
#include "base/window_class.h"
#include "ui/controls/control.h"
#include "ui/controls/nonclient.h"
#include "ui/controls/scroll_bar.h"
#include "ui/menus/menu_bar.h"
#include "ui/window/input.h"
#include "ui/window/metrics.h"
#include "ui/window/paint.h"
#include "ui/qt_app.h"
#include "ui/window/gui_thread.h"
#include "ui/window/placement.h"
#include "ui/window/window_state.h"
#include "ui/window/widget.h"
#include "ui/menus/keyboard_menu.h"

#include <windows.h>

namespace platform::ui {

// Declared here because generate forwards to it; the definition sits with the painting code, which
// expects the kernel lock to be held on entry.
bool generatePaint(DWORD threadId, HWND filter, UINT first, UINT last, MSG* msg);

namespace {

// Pop-up and child windows hear their size and place as soon as they exist; overlapped ones
// wait until they are first shown.
void created(HWND hwnd) {
    {
        // The lock scope closes before the placement step, so sendFirstPlacement runs without the
        // kernel lock held.
        auto lock = lockKernel();
        if (auto w = findWindow(hwnd)) frameOf(*w); // as creation's WM_NCCALCSIZE chose it
    }
    // This is tested on the style word. A window with neither WS_CHILD nor WS_POPUP is overlapped
    // and skips this until it is first shown.
    if (GetWindowLong(hwnd, GWL_STYLE) & (WS_CHILD | WS_POPUP)) sendFirstPlacement(hwnd);
}

// With visible true, this runs for a window the core created visible. With false, it runs as a
// window is hidden, and focus and activation move off it before the widget follows.
void show(HWND hwnd, bool visible) {
    if (visible) {
        // Created visible: undo the core's flag and show it the way ShowWindow does.
        {
            auto lock = lockKernel();
            auto w = findWindow(hwnd);
            // Unknown handles and message-only windows (parent HWND_MESSAGE) are left alone.
            // Clearing WS_VISIBLE first means ShowWindow starts from a hidden window.
            if (!w || w->parent == HWND_MESSAGE) return;
            w->style &= ~WS_VISIBLE;
        }
        ShowWindow(hwnd, SW_SHOW);
        return;
    }
    HWND focus = sessionFocus();
    // Focus on the window itself or on any descendant is cleared, so keys do not go to a window
    // that is no longer shown.
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) changeFocus(nullptr);
    // If the window was active, activation passes to whatever windowToActivateAfter picks for it.
    if (sessionActive() == hwnd) activate(windowToActivateAfter(hwnd));
    syncWidget(hwnd);
}

// The widget pointer is detached from the WindowUi under the lock, so nothing reaches it through
// the window afterwards. The widget is hidden and deleted only on the GUI thread; elsewhere it is
// not deleted here.
void destroyed(HWND hwnd) {
    QWidget* widget;
    {
        auto lock = lockKernel();
        WindowUi* ui = uiOf(hwnd);
        widget = ui ? ui->widget : nullptr;
        if (ui) ui->widget = nullptr;
    }
    forgetWindow(hwnd);
    controls::forgetWindowScrollBars(hwnd);
    // Any GetDC handle still open for the window is pointed at a scratch surface, so later drawing
    // through it does not use the destroyed window's backing.
    orphanWindowDcs(hwnd);
    if (widget && onGuiThread()) {
        widget->hide();
        delete widget;
    }
}

void textChanged(HWND hwnd) {
    QWidget* widget = widgetOf(hwnd);
    // Only top-level widgets get a title. GetWindowText cuts longer text to fit the 512-byte
    // buffer with its terminator.
    if (!widget || !onGuiThread() || !widget->isWindow()) return;
    char text[512];
    GetWindowText(hwnd, text, sizeof text);
    widget->setWindowTitle(toolkitText(text));
}

// Only GWL_STYLE changes matter. XOR isolates the bits that changed: an old style holding
// WS_DISABLED (0x08000000) and a new style without it gives 0x08000000, so the widget is enabled
// again. The visibility sync runs on any thread.
void styleChanged(HWND hwnd, int index, DWORD oldValue) {
    if (index != GWL_STYLE) return;
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    QWidget* widget = widgetOf(hwnd);
    if (widget && onGuiThread() && ((style ^ oldValue) & WS_DISABLED))
        widget->setEnabled(!(style & WS_DISABLED));
    if ((style ^ oldValue) & WS_VISIBLE) syncWidget(hwnd);
}

// The old parent is ignored and the new one is read back with GetAncestor. No parent or the
// desktop makes the widget a top-level Qt::Window. Any other parent gets a widget through
// ensureWidget, and this widget becomes its child.
void parentChanged(HWND hwnd, HWND) {
    QWidget* widget = widgetOf(hwnd);
    if (!widget || !onGuiThread()) return;
    HWND parent = GetAncestor(hwnd, GA_PARENT);
    QWidget* newParent = parent && parent != VEK_DESKTOP_WINDOW ? ensureWidget(parent) : nullptr;
    widget->setParent(newParent, newParent ? Qt::Widget : Qt::Window);
    syncWidget(hwnd);
}

// The client rectangle is rebuilt in parent coordinates from clientPosition and the client size. A
// client at (10,20) with clientRect right 300 and bottom 200 yields WM_MOVE (10,20) and WM_SIZE
// 300x200. Both messages are sent after the lock scope closes.
LRESULT windowPosChanged(HWND hwnd, const WINDOWPOS* pos) {
    if (!pos) return 0;
    RECT rect;
    WPARAM kind;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        if (!w) return 0;
        QPoint at = clientPosition(*w);
        rect = RECT{at.x(), at.y(), at.x() + w->clientRect.right, at.y() + w->clientRect.bottom};
        WindowUi* ui = uiOf(*w);
        // Minimized is checked before maximized for the WM_SIZE wParam.
        kind = ui->minimized ? SIZE_MINIMIZED : ui->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    }
    // The move is told first, then the size, as Windows' default processing does.
    if (!(pos->flags & SWP_NOMOVE)) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    // kShapeChanged sends WM_SIZE even when SWP_NOSIZE is set.
    if (!(pos->flags & SWP_NOSIZE) || (pos->flags & kShapeChanged)) {
        SendMessage(hwnd, WM_SIZE, kind,
                    MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    }
    return 0;
}

// Returns 1 (erased) only when the class has a background brush. A 0 leaves fErase TRUE in the
// PAINTSTRUCT that BeginPaint fills.
LRESULT eraseBackground(HWND hwnd, HDC hdc) {
    auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd, GCLP_HBRBACKGROUND));
    if (!brush) return 0;
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, brush);
    return 1;
}

// A child first offers WM_SETCURSOR to its parent, and a nonzero answer ends the search. Otherwise
// the class cursor is set only when the window asks about itself (wParam is hwnd) over its client
// area.
LRESULT setCursor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(hwnd);
    if (parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) &&
        SendMessage(parent, WM_SETCURSOR, wParam, lParam))
        return TRUE;
    // A parent asked about its child's cursor leaves the choice to the child.
    if (reinterpret_cast<HWND>(wParam) != hwnd || LOWORD(lParam) != HTCLIENT) return FALSE;
    auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtr(hwnd, GCLP_HCURSOR));
    if (!cursor) return FALSE;
    SetCursor(cursor);
    return TRUE;
}

// A child leaves the answer to its parent first, as it does for the cursor.
LRESULT mouseActivateAnswer(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(hwnd);
    if (parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
        if (LRESULT answer = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam)) return answer;
    }
    // With no parent, or with a zero answer from the parent, the window activates.
    return MA_ACTIVATE;
}

// The thin border is the only non-client area the layer draws itself.
LRESULT calcSize(HWND hwnd, WPARAM full, LPARAM lParam) {
    int border;
    DWORD style = 0, exStyle = 0;
    {
        auto lock = lockKernel();
        auto w = findWindow(hwnd);
        border = w ? borderOf(*w) : 0;
        if (w) {
            style = w->style;
            exStyle = w->exStyle;
        }
    }
    // A nonzero wParam means lParam is an NCCALCSIZE_PARAMS, and only rgrc[0] is adjusted;
    // otherwise it is a bare RECT. With border 1, {0,0,100,50} becomes {1,1,99,49}.
    RECT* rect = full ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                      : reinterpret_cast<RECT*>(lParam);
    if (!rect) return 0;
    if (border) {
        rect->left += border;
        rect->top += border;
        // std::max keeps the rectangle from inverting when it is narrower than two borders.
        rect->right = std::max(rect->left, rect->right - border);
        rect->bottom = std::max(rect->top, rect->bottom - border);
    }
    // The menu bar lies above the client edge and the scroll bars.
    if (!(style & WS_CHILD)) {
        // std::min caps the top at the bottom, so a menu bar taller than the space leaves an empty
        // client rather than an inverted one.
        if (int bar = menus::menuBarHeight(hwnd)) rect->top = std::min(rect->bottom, rect->top + bar);
    }
    controls::shrinkForNonClient(style, exStyle, rect);
    return 0;
}

LRESULT sysCommand(HWND hwnd, WPARAM command) {
    // The low four bits of a WM_SYSCOMMAND wParam are reserved, so they are masked off before
    // matching. Unlisted commands do nothing.
    switch (command & 0xFFF0) {
    case SC_CLOSE:
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        break;
    case SC_MINIMIZE:
        ShowWindow(hwnd, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(hwnd, SW_MAXIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(hwnd, SW_RESTORE);
        break;
    default:
        break;
    }
    return 0;
}

// Keyboard menu handling sees every message first. A false return hands the message back to the
// core; every handled case sets *result.
bool defaultProcessing(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (menus::keyboardMenuDefault(hwnd, msg, wParam, lParam, result)) return true;
    switch (msg) {
    case WM_WINDOWPOSCHANGED:
        *result = windowPosChanged(hwnd, reinterpret_cast<const WINDOWPOS*>(lParam));
        return true;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint clears the update region and the internal-paint flag, so this empty paint
        // stops generatePaint from producing WM_PAINT again for the window.
        if (BeginPaint(hwnd, &paint)) EndPaint(hwnd, &paint);
        *result = 0;
        return true;
    }
    case WM_ERASEBKGND:
        *result = eraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
        return true;
    case WM_ACTIVATE:
        // Any activation other than WA_INACTIVE gives the window focus, unless it is minimized.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
        *result = 0;
        return true;
    case WM_NCACTIVATE:
        *result = TRUE;
        return true;
    case WM_NCCALCSIZE:
        *result = calcSize(hwnd, wParam, lParam);
        return true;
    case WM_CANCELMODE:
        // Capture is dropped only when this window holds it.
        if (sessionCapture() == hwnd) dropCapture();
        *result = 0;
        return true;
    case WM_MOUSEACTIVATE:
        *result = mouseActivateAnswer(hwnd, wParam, lParam);
        return true;
    case WM_NCHITTEST:
        *result = controls::nonClientHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        controls::nonClientButtonDown(hwnd, wParam, lParam);
        *result = 0;
        return true;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        *result = reinterpret_cast<LRESULT>(
            controls::defaultControlBrush(msg, reinterpret_cast<HDC>(wParam)));
        return true;
    case WM_SETCURSOR:
        *result = setCursor(hwnd, wParam, lParam);
        return true;
    case WM_MOUSEWHEEL:
        // A child that does not use the wheel hands it to its parent.
        *result = (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd)
                      ? SendMessage(GetParent(hwnd), msg, wParam, lParam)
                      : 0;
        return true;
    case WM_SYSCOMMAND:
        *result = sysCommand(hwnd, wParam);
        return true;
    default:
        return false;
    }
}

// The fifth argument is ignored; this generates only WM_PAINT.
bool generate(DWORD threadId, HWND filter, UINT first, UINT last, bool, MSG* msg) {
    return generatePaint(threadId, filter, first, last, msg);
}

POINT cursorPos() {
    QPoint at = cursorOnScreen();
    return POINT{at.x(), at.y()};
}

// The hooks go in when the library loads, before any window can exist.
const bool kInstalled = [] {
    // kInstalled exists only to run this lambda during static initialization.
    WindowUiHooks hooks;
    hooks.created = created;
    hooks.show = show;
    hooks.destroyed = destroyed;
    hooks.textChanged = textChanged;
    hooks.styleChanged = styleChanged;
    hooks.parentChanged = parentChanged;
    hooks.defWindowProc = defaultProcessing;
    hooks.processEvents = processGuiEvents;
    hooks.generateMessage = generate;
    hooks.messageTaken = inputTaken;
    hooks.translateMessage = translateKey;
    hooks.cursorPos = cursorPos;
    setWindowUiHooks(hooks);
    return true;
}();

} // namespace
} // namespace platform::ui
