// Device contexts: state, selected objects, SaveDC levels and clipping.
#include "ui/gdi/dc.h"

#include "ui/gdi/region.h"

#include <winbase.h>

#include <unordered_set>

namespace platform::gdi {
namespace {

// Set of every live DeviceContext pointer. A handle is one of these pointers cast to HDC, and
// dcFrom and isDc accept a handle only while it is in this set. The set is allocated with new and
// never destroyed, so it stays usable during static destruction. Every use of it here happens with
// lock() held.
std::unordered_set<DeviceContext*>& dcs() {
    static auto* table = new std::unordered_set<DeviceContext*>();
    return *table;
}

// Swaps the object held in a selection slot and keeps the reference counts balanced: the new
// object is retained and the old one released. Selecting the object the slot already holds returns
// early, so its count does not change.
template <typename T> void assign(T*& slot, T* object) {
    if (slot == object) {
        return;
    }
    retain(object);
    T* old = slot;
    slot = object;
    release(old);
}

// Takes one extra reference on each of the five selected objects. Callers use it after copying a
// state so that the copy owns its own references, as SaveDC does.
void retainAll(const DcState& s) {
    retain(s.bitmap);
    retain(s.brush);
    retain(s.pen);
    retain(s.font);
    retain(s.palette);
}

// Drops the state's reference on each of its five objects, then nulls the pointers so the same
// state can never release them a second time. Colours, modes and the clip are left as they are.
void releaseAll(DcState& s) {
    release(s.bitmap);
    release(s.brush);
    release(s.pen);
    release(s.font);
    release(s.palette);
    s.bitmap = nullptr;
    s.brush = nullptr;
    s.pen = nullptr;
    s.font = nullptr;
    s.palette = nullptr;
}

// Gives a new DC the default selections (white brush, black pen, system font, default palette) and
// retains them. No bitmap is set here: newMemoryDc selects one afterwards, and target DCs never
// hold one. Callers already hold lock().
void initialise(DeviceContext* dc) {
    dc->state.brush = brushFrom(GetStockObject(WHITE_BRUSH));
    dc->state.pen = penFrom(GetStockObject(BLACK_PEN));
    dc->state.font = systemFont();
    dc->state.palette = defaultPalette();
    retainAll(dc->state);
}

// Adds the DC to the live set and returns its address as the handle; from this point dcFrom
// accepts it. Its callers already hold lock(), so this Guard nests inside theirs.
HDC publishDc(DeviceContext* dc) {
    Guard guard(lock());
    dcs().insert(dc);
    return reinterpret_cast<HDC>(dc);
}

// Reports on the application clip only. Having no clip counts as SIMPLEREGION; the visible region
// and the target bounds are not considered.
int clipResult(const DeviceContext* dc) {
    if (!dc->state.clip) {
        return SIMPLEREGION;
    }
    return complexity(*dc->state.clip);
}

// The current clip, or the whole drawable area when none is set, in DC coordinates.
QRegion currentClip(const DeviceContext* dc) {
    if (dc->state.clip) {
        return *dc->state.clip;
    }
    // surfaceClip works in target coordinates, so shifting by -origin brings the area back to DC
    // coordinates. With origin (10,20) on a 100x50 target this gives the rectangle (-10,-20) of
    // size 100x50. The application clip is empty at this point, so surfaceClip does not apply it.
    return dc->surfaceClip().translated(-dc->origin);
}

} // namespace

// Starts from the whole target rectangle and intersects it with the visible region and then with
// the application clip. Both are stored in DC coordinates and shifted by origin into target
// coordinates. Example: a 200x100 target, origin (50,0) and clip (0,0,100,100) give
// (50,0,100,100). With no target the result is empty.
QRegion DeviceContext::surfaceClip() const {
    if (target == nullptr) {
        return QRegion();
    }
    QRegion area(QRect(0, 0, target->width(), target->height()));
    if (visible) {
        area &= visible->translated(origin);
    }
    if (state.clip) {
        area &= state.clip->translated(origin);
    }
    return area;
}

// A COLORREF whose top byte is 1 is a PALETTEINDEX. Its low 16 bits select an entry of the
// selected palette (or the default palette), and an index past the end falls back to entry 0. For
// example, 0x01000005 reads entry 5, packed as 0xRRGGBB. Any other value, including a PALETTERGB
// such as 0x02FF0000, has its top byte dropped and goes to rgbFromColorref.
uint32_t DeviceContext::rgb(COLORREF color) const {
    if ((color >> 24) == 0x01) {
        const Palette* palette = state.palette != nullptr ? state.palette : defaultPalette();
        size_t index = color & 0xFFFF;
        if (index >= palette->entries.size()) {
            index = 0;
        }
        const PALETTEENTRY& e = palette->entries[index];
        return (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
    }
    return rgbFromColorref(color & 0xFFFFFF);
}

// The stock objects a new DC selects are shared with every thread: their selection counts
// change only under the lock.
HDC newMemoryDc() {
    // The default bitmap is selected through assign, so it is retained like any other selection,
    // and the DC draws on that bitmap's surface.
    Guard guard(lock());
    auto* dc = new DeviceContext();
    initialise(dc);
    Bitmap* bitmap = defaultBitmap();
    assign(dc->state.bitmap, bitmap);
    dc->target = &bitmap->surface;
    return publishDc(dc);
}

// memory is set to false, so SelectObject refuses bitmaps on this DC and RestoreDC leaves its
// target alone. state.bitmap stays null. `visible` is given in DC coordinates.
HDC newTargetDc(Surface* target, QPoint origin, std::optional<QRegion> visible) {
    Guard guard(lock());
    auto* dc = new DeviceContext();
    initialise(dc);
    dc->memory = false;
    dc->target = target;
    dc->origin = origin;
    dc->visible = std::move(visible);
    return publishDc(dc);
}

// A handle is accepted only if it is in the live set, so a deleted or unknown handle yields null
// and ERROR_INVALID_HANDLE without being dereferenced. The pointer stays valid only while lock()
// is held, so callers take their own Guard first.
DeviceContext* dcFrom(HDC hdc) {
    Guard guard(lock());
    auto* dc = reinterpret_cast<DeviceContext*>(hdc);
    if (dcs().count(dc) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

// Makes the same membership test as dcFrom but leaves the last error alone.
bool isDc(HDC hdc) {
    Guard guard(lock());
    return dcs().count(reinterpret_cast<DeviceContext*>(hdc)) != 0;
}

} // namespace platform::gdi

using namespace platform::gdi;

// A null hdc is accepted. A non-null one only has to be a live DC: nothing is copied from it, and
// the result is always a memory DC holding the default bitmap.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
    if (hdc != nullptr && dcFrom(hdc) == nullptr) {
        return nullptr;
    }
    return newMemoryDc();
}

// Every saved level holds its own references, taken in SaveDC, so those are released along with
// the current state. The DC leaves the live set before it is deleted, so the stale handle is then
// rejected by dcFrom.
BOOL WINAPI DeleteDC(HDC hdc) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    for (DcState& s : dc->saved) {
        releaseAll(s);
    }
    releaseAll(dc->state);
    dcs().erase(dc);
    delete dc;
    return TRUE;
}

// The pushed copy, including its clip, gets its own references. The return value is the new depth
// (1 after the first save), which RestoreDC accepts as a level.
int WINAPI SaveDC(HDC hdc) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr) {
        return 0;
    }
    dc->saved.push_back(dc->state);
    retainAll(dc->saved.back());
    return static_cast<int>(dc->saved.size());
}

// A negative savedDC counts back from the top of the stack. At depth 3, -1 gives level 3 and -3
// gives level 1. Zero, and any level past either end, fails.
BOOL WINAPI RestoreDC(HDC hdc, int savedDC) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    int depth = static_cast<int>(dc->saved.size());
    int level = savedDC < 0 ? depth + savedDC + 1 : savedDC;
    if (level < 1 || level > depth) {
        return FALSE;
    }
    // The current references are dropped before the saved copy overwrites the state. That copy's
    // references move over to the current state, so no retain is needed.
    releaseAll(dc->state);
    dc->state = dc->saved[level - 1];
    // Levels above the chosen one are discarded and their references released. The chosen level is
    // then removed by resize without a release, because its references now belong to state.
    // Example: at depth 3, restoring level 2 releases saved[2], moves saved[1] into state and
    // keeps saved[0].
    for (int i = level; i < depth; ++i) {
        releaseAll(dc->saved[i]);
    }
    dc->saved.resize(level - 1);
    // A memory DC draws on its selected bitmap, so the target has to follow the restored
    // selection. Target DCs keep their surface.
    if (dc->memory && dc->state.bitmap != nullptr) {
        dc->target = &dc->state.bitmap->surface;
    }
    return TRUE;
}

// An object whose deletion is pending cannot be selected. Brushes, pens, fonts and bitmaps return
// the previous object. A region returns SelectClipRgn's complexity code cast to a handle. Palettes
// are not selected here and return null.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ handle) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    GdiObject* object = lookup(handle);
    if (dc == nullptr || object == nullptr || object->deletePending) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DcState& s = dc->state;
    HGDIOBJ previous = nullptr;
    switch (object->kind) {
    case Kind::Brush:
        previous = s.brush;
        assign(s.brush, static_cast<Brush*>(object));
        return previous;
    case Kind::Pen:
        previous = s.pen;
        assign(s.pen, static_cast<Pen*>(object));
        return previous;
    case Kind::Font:
        previous = s.font;
        assign(s.font, static_cast<Font*>(object));
        return previous;
    case Kind::Region:
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, handle)));
    case Kind::Bitmap: {
        auto* bitmap = static_cast<Bitmap*>(object);
        // Target DCs draw on the surface they were given, so bitmap selection fails on them.
        if (!dc->memory) {
            return nullptr;
        }
        // A bitmap can be selected into one memory DC at a time (its own saved states aside).
        if (bitmap != s.bitmap && bitmap->selections > 0 && !bitmap->stock) {
            // A bitmap already counted as selected somewhere else is allowed only if one of this
            // DC's own saved states holds it.
            bool ownSaved = false;
            for (const DcState& saved : dc->saved) {
                ownSaved = ownSaved || saved.bitmap == bitmap;
            }
            if (!ownSaved) {
                return nullptr;
            }
        }
        previous = s.bitmap;
        assign(s.bitmap, bitmap);
        // From here on, drawing goes to the newly selected bitmap's pixels.
        dc->target = &bitmap->surface;
        return previous;
    }
    case Kind::Palette:
        return nullptr;
    }
    return nullptr;
}

// Returns the selected object's pointer itself as the handle and does not touch reference counts.
// On a target DC, OBJ_BITMAP returns null.
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr) {
        return nullptr;
    }
    switch (type) {
    case OBJ_PEN:
        return dc->state.pen;
    case OBJ_BRUSH:
        return dc->state.brush;
    case OBJ_PAL:
        return dc->state.palette;
    case OBJ_FONT:
        return dc->state.font;
    case OBJ_BITMAP:
        return dc->state.bitmap;
    default:
        return nullptr;
    }
}

namespace {

// Runs f on the DC with lock() held, or returns `failure` when the handle is not a live DC (dcFrom
// has then set ERROR_INVALID_HANDLE). All of the accessors below go through it.
template <typename T, typename F> T withDc(HDC hdc, T failure, F&& f) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    return dc == nullptr ? failure : f(*dc);
}

// Stores the new value and returns the old one, which is what the Set calls report.
template <typename T> T exchange(T& slot, T value) {
    T old = slot;
    slot = value;
    return old;
}

} // namespace

// The colour is stored without any check. The call returns the previous colour, or CLR_INVALID for
// a bad handle.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return withDc(hdc, COLORREF{CLR_INVALID},
                  [&](DeviceContext& dc) { return exchange(dc.state.textColor, color); });
}
COLORREF WINAPI GetTextColor(HDC hdc) {
    return withDc(hdc, COLORREF{CLR_INVALID}, [](DeviceContext& dc) { return dc.state.textColor; });
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return withDc(hdc, COLORREF{CLR_INVALID},
                  [&](DeviceContext& dc) { return exchange(dc.state.bkColor, color); });
}
COLORREF WINAPI GetBkColor(HDC hdc) {
    return withDc(hdc, COLORREF{CLR_INVALID}, [](DeviceContext& dc) { return dc.state.bkColor; });
}
int WINAPI SetBkMode(HDC hdc, int mode) {
    // The mode is checked before the handle, so a bad mode reports ERROR_INVALID_PARAMETER even
    // when the handle is also bad.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return withDc(hdc, 0, [&](DeviceContext& dc) { return exchange(dc.state.bkMode, mode); });
}
int WINAPI GetBkMode(HDC hdc) {
    return withDc(hdc, 0, [](DeviceContext& dc) { return dc.state.bkMode; });
}
int WINAPI SetROP2(HDC hdc, int mode) {
    // Accepts the inclusive range of the sixteen binary raster operations, R2_BLACK to R2_WHITE.
    if (mode < R2_BLACK || mode > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return withDc(hdc, 0, [&](DeviceContext& dc) { return exchange(dc.state.rop2, mode); });
}
int WINAPI GetROP2(HDC hdc) {
    return withDc(hdc, 0, [](DeviceContext& dc) { return dc.state.rop2; });
}
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    // The mode is only stored here and returned by GetStretchBltMode.
    if (mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return withDc(hdc, 0, [&](DeviceContext& dc) { return exchange(dc.state.stretchMode, mode); });
}
int WINAPI GetStretchBltMode(HDC hdc) {
    return withDc(hdc, 0, [](DeviceContext& dc) { return dc.state.stretchMode; });
}
UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    // The all-ones failure value is GDI_ERROR.
    return withDc(hdc, UINT{0xFFFFFFFF},
                  [&](DeviceContext& dc) { return exchange(dc.state.textAlign, align); });
}
UINT WINAPI GetTextAlign(HDC hdc) {
    return withDc(hdc, UINT{0xFFFFFFFF}, [](DeviceContext& dc) { return dc.state.textAlign; });
}
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    return withDc(hdc, FALSE, [&](DeviceContext& dc) {
        // The previous-origin pointer is optional, and x and y are not range-checked.
        if (previous != nullptr) {
            *previous = dc.state.brushOrigin;
        }
        dc.state.brushOrigin = POINT{x, y};
        return TRUE;
    });
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT origin) {
    return withDc(hdc, FALSE, [&](DeviceContext& dc) {
        // A null output pointer fails without setting the last error.
        if (origin == nullptr) {
            return FALSE;
        }
        *origin = dc.state.brushOrigin;
        return TRUE;
    });
}

// ---- Clipping ---------------------------------------------------------------------------------

int WINAPI SelectClipRgn(HDC hdc, HRGN handle) {
    return withDc(hdc, ERROR, [&](DeviceContext& dc) {
        // A null handle removes the application clip. Drawing is then limited by the target bounds
        // and the visible region only, and the result is reported as SIMPLEREGION.
        if (handle == nullptr) {
            dc.state.clip.reset();
            return SIMPLEREGION;
        }
        Region* region = regionFrom(handle);
        if (region == nullptr) {
            return ERROR;
        }
        dc.state.clip = region->area; // a copy: the caller keeps and may change its region
        return clipResult(&dc);
    });
}

// The calculation starts from currentClip, so when there is no application clip the rectangle is
// intersected with the whole drawable area in DC coordinates. Example: a 100x100 target at origin
// 0 with no clip gives (0,0,100,100) ∩ rect. The result becomes the application clip.
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return withDc(hdc, ERROR, [&](DeviceContext& dc) {
        dc.state.clip = currentClip(&dc) & QRegion(qrect(left, top, right, bottom));
        return clipResult(&dc);
    });
}

// This uses the same starting area as IntersectClipRect, so excluding from a DC with no clip
// leaves the drawable area minus the rectangle.
int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return withDc(hdc, ERROR, [&](DeviceContext& dc) {
        dc.state.clip = currentClip(&dc).subtracted(QRegion(qrect(left, top, right, bottom)));
        return clipResult(&dc);
    });
}

int WINAPI GetClipBox(HDC hdc, LPRECT rect) {
    return withDc(hdc, ERROR, [&](DeviceContext& dc) {
        if (rect == nullptr) {
            return ERROR;
        }
        // Uses the full effective clip (target bounds, visible region and application clip) in DC
        // coordinates. The returned complexity is for that whole area, unlike clipResult, which
        // looks at the application clip alone.
        QRegion area = dc.surfaceClip().translated(-dc.origin);
        *rect = winrect(area.boundingRect());
        return complexity(area);
    });
}

int WINAPI GetClipRgn(HDC hdc, HRGN handle) {
    // Returns -1 for a bad DC or region handle. It returns 0, leaving the region unchanged, when
    // there is no application clip. It returns 1 after copying the clip into the region; the
    // visible region is never included.
    return withDc(hdc, -1, [&](DeviceContext& dc) {
        Region* region = regionFrom(handle);
        if (region == nullptr) {
            return -1;
        }
        if (!dc.state.clip) {
            return 0;
        }
        region->area = *dc.state.clip;
        return 1;
    });
}

// ---- Capabilities -----------------------------------------------------------------------------

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    return withDc(hdc, 0, [&](DeviceContext& dc) {
        int width = dc.target != nullptr ? dc.target->width() : 0;
        int height = dc.target != nullptr ? dc.target->height() : 0;
        // Reports 1 bit for a monochrome target and 32 otherwise, whatever the target's real
        // depth.
        int depth = dc.monochrome() ? 1 : 32;
        switch (index) {
        case BITSPIXEL:
            return depth;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return depth == 1 ? 2 : -1;
        case HORZRES:
            return width;
        case VERTRES:
            return height;
        case HORZSIZE:
            // Converts pixels to millimetres at 96 dpi: width × 25.4 / 96, written as 254/960 to
            // stay in integers. A 1920-pixel width gives 508 mm.
            return width * 254 / 960;
        case VERTSIZE:
            return height * 254 / 960;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case RASTERCAPS:
            return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        case SIZEPALETTE:
        case NUMRESERVED:
            return 0;
        case COLORRES:
            return 24;
        default:
            return 0;
        }
    });
}
