// The framework's own mouse loops: moving a window (snapping to the work area's edges and to the
// other framework windows, proposing a dock edge) and resizing a bitmap window by its edges, live or with an outline as the user's
// setting says. Both poll the mouse every millisecond while messages are dispatched.
#include "gui_internal.h"

#include "vekreg.h"
#include "vekutil.h"

namespace {

bool buttonHeld() {
    return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

int width(const RECT& r) {
    return r.right - r.left;
}
int height(const RECT& r) {
    return r.bottom - r.top;
}

// A dotted rectangle on the screen; drawing it again erases it.
class Outline {
public:
    explicit Outline(bool active) : active_(active) {}
    ~Outline() { hide(); }
    void show(const RECT& rect) {
        if (!active_) return;
        hide();
        draw(rect);
        shown_ = rect;
        visible_ = true;
    }
    void hide() {
        if (!visible_) return;
        draw(shown_);
        visible_ = false;
    }

private:
    static void draw(const RECT& rect) {
        HDC screen = GetDC(NULL);
        DrawFocusRect(screen, &rect);
        ReleaseDC(NULL, screen);
    }
    bool active_;
    bool visible_ = false;
    RECT shown_ = {};
};

void pump() {
    vekIdle();
    Sleep(1);
}

// Captures the mouse for the window and hands `step` the cursor's position until the button is
// let go or the watchdog named `watch` ends the loop; the caller releases the capture. False when
// the window was destroyed meanwhile.
template <typename Step> bool followCursor(HWND hWnd, LPCSTR watch, Step step) {
    SetCapture(hWnd);
    DWORD began = GetTickCount();
    for (;;) {
        POINT cursor;
        GetCursorPos(&cursor);
        step(cursor);
        if (!buttonHeld() || !vekInfi(&began, 0, watch)) return true;
        pump();
        if (!IsWindow(hWnd)) return false;
    }
}

} // namespace

namespace vekgui {

BOOL liveDrag() {
    DWORD setting = 0;
    if (vekRegIDGet(vekMainID(), "WindowDrag", &setting, sizeof setting, NULL) == sizeof setting)
        return setting != 0;
    BOOL full = TRUE;
    SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    return full;
}

void dragMove(PVEK_WINDOW window, POINT grab) {
    HWND hWnd = window->hWnd;
    RECT start;
    if (!GetWindowRect(hWnd, &start)) return;
    RECT work = workArea();
    bool live = liveDrag();
    if (window->pSkin) window->pSkin->bDragging = TRUE;

    // A docked window (full height, narrow) takes back its size from before it docked.
    int w = width(start), h = height(start);
    if (h == height(work) && w < width(work) / 2 && window->uDockW && window->uDockH) {
        w = window->uDockW;
        h = window->uDockH;
    } else {
        window->uDockW = (WORD)w;
        window->uDockH = (WORD)h;
    }
    if (h > height(work)) h = height(work);
    int dx = grab.x - start.left, dy = grab.y - start.top;
    if (dx > w) dx = w / 2;
    if (dy > h) dy = h / 2;

    bool docking = (window->dwFlags & VEK_DOCKING) != 0;
    std::vector<RECT> others = otherWindowRects(hWnd);
    UINT proposal = window->uDock;
    RECT rect = start;
    Outline outline(!live);
    bool alive = followCursor(hWnd, "vekGUIMove", [&](POINT cursor) {
        RECT follow = {cursor.x - dx, cursor.y - dy, cursor.x - dx + w, cursor.y - dy + h};
        rect = snapRect(work, others, follow);
        proposal = VEK_DOCK_NONE;
        RECT docked;
        if (docking && (proposal = dockProposal(work, cursor.x, window->uDock, w, &docked)))
            rect = docked;
        if (live)
            SetWindowPos(hWnd, NULL, rect.left, rect.top, width(rect), height(rect),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        else
            outline.show(rect);
    });
    if (!alive) return;
    outline.hide();
    ReleaseCapture();
    int finalHeight = height(rect) > height(work) ? height(work) : height(rect);
    vekGUIPos(hWnd, rect.left, rect.top, width(rect), finalHeight, TRUE);
    SetActiveWindow(hWnd);
    if (window->pSkin) window->pSkin->bDragging = FALSE;
    if (docking && proposal != window->uDock) vekGUIDock(hWnd, proposal, FALSE);
    else vekGUIDockSize(window);
}

void dragResize(PVEK_WINDOW window, UINT edges, POINT grab) {
    HWND hWnd = window->hWnd;
    RECT rect;
    if (!GetWindowRect(hWnd, &rect)) return;
    bool live = liveDrag();
    PVEK_SKIN skin = window->pSkin;
    if (skin) skin->bDragging = TRUE;
    // How far the cursor stands from each edge it drags.
    int fromLeft = grab.x - rect.left, fromRight = rect.right - grab.x;
    int fromTop = grab.y - rect.top, fromBottom = rect.bottom - grab.y;
    int minW = window->iMinW, minH = window->iMinH;
    Outline outline(!live);
    bool alive = followCursor(hWnd, "vekGUISize", [&](POINT cursor) {
        RECT next = rect;
        if (edges & 1) next.left = cursor.x - fromLeft;
        if (edges & 2) next.right = cursor.x + fromRight;
        if (edges & 8) next.top = cursor.y - fromTop;
        if (edges & 4) next.bottom = cursor.y + fromBottom;
        if ((edges & 1) && next.left > next.right - minW) next.left = next.right - minW;
        if ((edges & 2) && next.right < next.left + minW) next.right = next.left + minW;
        if ((edges & 8) && next.top > next.bottom - minH) next.top = next.bottom - minH;
        if ((edges & 4) && next.bottom < next.top + minH) next.bottom = next.top + minH;
        if (next.left != rect.left || next.right != rect.right || next.top != rect.top ||
            next.bottom != rect.bottom) {
            rect = next;
            if (live) resizeWindow(window, width(rect), height(rect), edges & 1, edges & 8);
            else outline.show(rect);
        }
    });
    if (!alive) return;
    outline.hide();
    if (!live) resizeWindow(window, width(rect), height(rect), edges & 1, edges & 8);
    if (skin) {
        skin->bDragging = FALSE;
        skin->uEdge = 0;
    }
    ReleaseCapture();
    if (window->uDock) vekGUIDockSize(window);
}

} // namespace vekgui
