// Pieces of the GUI framework shared by its files: the registries, the skin of bitmap windows, the
// geometry of positioning and dragging, the control registry and the seam to the desktop shell.
#pragma once

#include "vekgui.h"
#include "vekobj.h"
#include "vektheme.h"

#include <vector>

// The framework's skin of a bitmap window: the background bitmap, where it stretches, how far the
// window has grown past it, and the opaque rectangles of the bitmap that make the window's shape.
struct VEK_SKIN {
    HBITMAP hBitmap;
    int iWidth;  // bitmap size
    int iHeight;
    int xMid;  // first tiled column and row
    int yMid;
    int xTile; // tiled strip sizes
    int yTile;
    int iLastRight;  // window edges when last sized, to measure the next change
    int iLastBottom;
    int gx; // growth over the bitmap's size, never below 0
    int gy;
    UINT uEdge;     // edge under the mouse: 1 left, 2 right, 4 bottom, 8 top
    BOOL bDragging; // a move or resize loop is running
    std::vector<RECT> shape; // opaque runs of the bitmap, banded and coalesced
    HRGN hShape;             // the window's current shape, for the edge tests
};

namespace vekgui {

// Window registry (null outside vekGUIInit ... vekGUICleanup).
PVEK_LIST windows();
// The record of hWnd's top-level framework window: itself, its parent or its grandparent.
PVEK_WINDOW windowAround(HWND hWnd);

bool sameText(const char* a, const char* b);
// Whether vekScriptParse found its file: a script that could not be opened is null or holds only
// a VEK_SCRIPT_NOFILE line.
bool scriptOpened(PVEK_SCRIPT script);
// Copies a script file name into a MAX_PATH buffer and finds it in the theme; false when absent.
bool themeFile(LPCSTR name, char* path);
// Loads a bitmap file of the theme as a DIB section; null when it can't.
HBITMAP loadThemeBitmap(LPCSTR name);

// ---- Geometry --------------------------------------------------------------------------------

RECT workArea();
// Keeps at least 20 pixels of a window of that size on the work area.
POINT keepOnScreen(const RECT& work, int x, int y, int width, int height);
// Centres a window of that size on the work area, inside it and not before 0.
POINT centred(const RECT& work, int width, int height);
// Snaps edges closer than 10 pixels to the work area's edges.
RECT snapToWork(const RECT& work, RECT rect);
// The same, and to the facing edges of the other windows (`others`, screen rectangles): a window
// brought beside or below another abuts it, and then lines up with its other edges.
RECT snapRect(const RECT& work, const std::vector<RECT>& others, RECT rect);
// Screen rectangles of the visible framework windows other than `self`.
std::vector<RECT> otherWindowRects(HWND self);
// The dock edge a drag proposes for a cursor at x, and the rectangle it would take.
UINT dockProposal(const RECT& work, int cursorX, UINT currentDock, int width, RECT* docked);

// ---- Skin --------------------------------------------------------------------------------------

// Banded, coalesced rectangles of every pixel of the bitmap that differs from its top-left pixel.
// False when the bitmap can't be read.
bool opaqueRects(HBITMAP bitmap, std::vector<RECT>& rects);
HRGN regionFromRects(const std::vector<RECT>& rects);
PVEK_SKIN skinCreate(HBITMAP bitmap, int xMid, int yMid, int xTile, int yTile);
void skinFree(PVEK_SKIN skin);
// The window's shape for the skin's current growth.
HRGN skinRegion(PVEK_SKIN skin);
// Resizes a framework window: a bitmap window never below its bitmap or its minimum size, its
// shape rebuilt. The left (top) edge moves when bFromLeft (bFromTop), else the right (bottom) edge.
void resizeWindow(PVEK_WINDOW window, int width, int height, BOOL bFromLeft, BOOL bFromTop);
void skinPaint(PVEK_WINDOW window, HDC hdc);
// Direction bits of the skin edge under the client point.
UINT skinEdgeAt(PVEK_WINDOW window, POINT point);

// ---- Mouse loops -------------------------------------------------------------------------------

// Both start from the screen point where the button went down and follow the cursor until the
// button is up (at least one step, so a release already waiting still moves the window).
void dragMove(PVEK_WINDOW window, POINT grab);
void dragResize(PVEK_WINDOW window, UINT edges, POINT grab);
// Live dragging as the user's "WindowDrag" setting or, without it, the desktop says.
BOOL liveDrag();

// ---- Controls ----------------------------------------------------------------------------------

// Reads "controls.vek" and "cache.vek"; false when either can't be read.
bool controlsLoad();
void controlsFree();
// Unloads the modules of the module cache.
void modulesFree();
// Destroys a window's control windows while their objects can still be found, so that each
// control's own destroy handling frees its data and removes its object.
void destroyControls(PVEK_WINDOW window);
// The object list's clean-up: the control window and the object's strings.
void freeObjectRecord(LPVOID record);
// Creates the controls of lines [from, the first szEnd line) and returns the next identifier.
int createControls(PVEK_WINDOW window, PVEK_SCRIPT script, int from, LPCSTR szEnd, int nID);
// The creation function of a control type, or null after telling the user why.
VEK_CONTROL_CREATE controlFunction(LPCSTR type, bool laterAdd);
PVEK_LIST newObjectList();

// ---- Message hook and palette ------------------------------------------------------------------

// True for an icon the theme's icon cache owns (never destroyed by its users).
bool themeOwnsIcon(HICON icon);

bool hookInstall();
void hookRemove();
void paletteFree();

// ---- Desktop shell seam ------------------------------------------------------------------------

// Adds (0), modifies (1) or deletes (2) a notification-area icon. False where the desktop has
// none.
BOOL shellTray(int operation, HWND hWnd, UINT uID, UINT uCallback, HICON hIcon, LPCSTR szTip);
// Registers (TRUE) or removes a desktop toolbar and, when registered, reserves its rectangle on
// the given edge; the rectangle may be adjusted to what the desktop grants.
BOOL shellAppBar(HWND hWnd, BOOL bRegister, UINT uEdge, RECT* pRect);

} // namespace vekgui
