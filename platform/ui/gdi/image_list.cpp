// Image lists: equally sized images side by side in one colour bitmap, with a monochrome mask
// bitmap beside it when the list is masked. Drawing follows the list's background colour: none
// (or ILD_TRANSPARENT) lets the destination show through masked pixels. Selected and focused
// drawing of masked lists blends the opaque pixels (ui/image_blend.h).
#include "ui/gdi/bitmap.h"
#include "ui/gdi/handle_memory.h"
#include "ui/gdi/icon.h"
#include "ui/gdi/image_blend.h"
#include "ui/gdi/raster.h"

#include <commctrl.h>
#include <winbase.h>

#include <cstring>
#include <memory>
#include <unordered_set>

// One image list. Slot i occupies columns i * cx to (i + 1) * cx - 1 of the image bitmap, and of
// the mask bitmap when there is one. The handle is this struct's address and is accepted while it
// is in lists().
struct _IMAGELIST : platform::gdi::HandleMemory {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    // Slots in use; the bitmaps may hold more, as capacity reports.
    int count = 0;
    // Minimum number of slots added when reserve widens the bitmaps, at least 1.
    int grow = 4;
    platform::gdi::Bitmap* image = nullptr;
    // Null unless the list was created with ILC_MASK; a mask bit of 1 is transparent.
    platform::gdi::Bitmap* mask = nullptr;
    COLORREF background = CLR_NONE;
    // Image index per overlay number. Entries 1 to kMaxOverlay are used, and -1 means none.
    int overlays[16];
};

using namespace platform::gdi;

namespace {

constexpr int kMaxOverlay = 15;

// Every live list, allocated once and never destroyed.
std::unordered_set<HIMAGELIST>& lists() {
    static auto* table = new std::unordered_set<HIMAGELIST>();
    return *table;
}

// Unknown or destroyed lists yield null.
HIMAGELIST listFrom(HIMAGELIST list) {
    return lists().count(list) != 0 ? list : nullptr;
}

// ILC_MASK is the only flag read in this file.
bool masked(const _IMAGELIST& l) {
    return (l.flags & ILC_MASK) != 0;
}

// Whole slots the image bitmap holds: 64 pixels wide with cx 16 gives 4.
int capacity(const _IMAGELIST& l) {
    return l.image->surface.width() / l.cx;
}

// Widens both bitmaps in place: their handles stay valid for ImageList_GetImageInfo callers.
bool reserve(_IMAGELIST& l, int needed) {
    if (needed <= capacity(l)) {
        return true;
    }
    // Grows by at least grow slots: capacity 4, grow 4 and needed 5 give 8 slots, so repeated
    // single adds do not reallocate every time.
    int room = std::max(needed, capacity(l) + std::max(1, l.grow));
    for (Bitmap* b : {l.image, l.mask}) {
        if (b == nullptr) {
            continue;
        }
        // The old pixels are copied aside because allocate replaces the surface's storage.
        Surface old;
        Layout layout = b->surface.layout();
        old.allocate(layout);
        std::memcpy(old.bits(), b->surface.bits(), b->surface.byteSize());
        layout.width = room * l.cx;
        layout.stride = 0;
        if (layout.bitsPerPixel == 1) {
            // Monochrome rows are padded to whole 16-bit words, so 40 pixels need (40 + 15) / 16 *
            // 2 = 6 bytes.
            layout.stride = ((layout.width + 15) / 16) * 2;
        } else {
            layout.stride = layout.width * 4;
        }
        // The colour table is read before the reallocation and written back after it, so the
        // bitmap keeps its colours.
        std::vector<uint32_t> colors = b->surface.colors();
        if (!b->surface.allocate(layout)) {
            return false;
        }
        b->surface.colors() = colors;
        // Old content goes back to the same coordinates, so every existing slot keeps its index.
        for (int y = 0; y < old.height(); ++y) {
            for (int x = 0; x < old.width(); ++x) {
                b->surface.setRawPixel(x, y, old.rawPixel(x, y));
            }
        }
    }
    return true;
}

// Copies one image slot in from a surface, with a mask decided per pixel.
template <typename MaskOf>
void storeSlot(_IMAGELIST& l, int slot, const Surface& source, int sx, MaskOf maskOf) {
    for (int y = 0; y < l.cy; ++y) {
        for (int x = 0; x < l.cx; ++x) {
            // Source pixels past the bitmap's edge are stored black and opaque, and maskOf is
            // asked only about pixels inside it.
            bool inside = sx + x < source.width() && y < source.height();
            uint32_t rgb = inside ? source.pixel(sx + x, y) : 0;
            bool transparent = masked(l) && inside && maskOf(sx + x, y, rgb);
            // Masked pixels are black in the image, so the OR of a transparent draw keeps the
            // background there.
            l.image->surface.setPixel(slot * l.cx + x, y, transparent ? 0 : rgb);
            if (l.mask != nullptr) {
                l.mask->surface.setRawPixel(slot * l.cx + x, y, transparent ? 1 : 0);
            }
        }
    }
}

// Copies the slot's top-left part the size of `dest`, unscaled.
void blitPart(DeviceContext& dc, const QRect& dest, const Surface& s, bool mono, int slot, int cx,
              DWORD rop) {
    stretchSurface(dc, dest, s, mono, 0xFFFFFF, QPoint(),
                   QRect(slot * cx, 0, dest.width(), dest.height()), rop);
}

// Draws one slot at dest in one of three ways. ILD_MASK draws the mask alone. ILD_IMAGE, or any
// unmasked list, draws the stored image alone. Otherwise the mask goes down first and then the
// image, so masked pixels keep what lies beneath.
void drawSlot(_IMAGELIST& l, int index, DeviceContext& dc, const QRect& dest, COLORREF background,
              UINT style, const Blend& blend) {
    COLORREF text = dc.state.textColor;
    COLORREF back = dc.state.bkColor;
    // The mask is converted through the DC's text and background colours, so these are forced to
    // black and white and the caller's colours are put back at the end.
    dc.state.textColor = RGB(0, 0, 0);
    dc.state.bkColor = RGB(255, 255, 255);
    if (style & ILD_MASK) {
        if (l.mask != nullptr) {
            // An unmasked list draws nothing for ILD_MASK.
            blitPart(dc, dest, l.mask->surface, true, index, l.cx, SRCCOPY);
        }
    } else if (l.mask == nullptr || (style & ILD_IMAGE)) {
        // ILD_IMAGE copies the image as stored, its masked pixels black, ignoring the mask.
        blitPart(dc, dest, l.image->surface, false, index, l.cx, SRCCOPY);
    } else {
        bool transparent = (style & ILD_TRANSPARENT) || background == CLR_NONE;
        // An opaque draw fills dest with the background colour first, so masked pixels end up
        // showing that colour.
        if (!transparent) {
            Pattern fill = solidPattern(dc, dc.rgb(background));
            rasterOp(dc, toTarget(dc, dest), 0xF0, &fill, nullptr, nullptr);
        }
        // Blending with the destination mixes with what the image now lands on: the background
        // colour, or whatever a transparent draw shows through.
        std::unique_ptr<Surface> blended;
        // Only ILD_BLEND25 or ILD_BLEND50 makes quarters non-zero. If blendedImage returns null,
        // the plain image is drawn instead.
        if (blend.quarters > 0) {
            blended = blendedImage(l.image->surface, l.mask->surface, QPoint(index * l.cx, 0),
                                   dest.size(), blend, dc, dest.topLeft());
        }
        // ANDing the mask keeps the destination where the mask is white (transparent) and clears
        // it to black where the mask is black. ORing the image then adds its colours into the
        // cleared pixels, while its black masked pixels change nothing.
        blitPart(dc, dest, l.mask->surface, true, index, l.cx, SRCAND);
        if (blended != nullptr) {
            stretchSurface(dc, dest, *blended, false, 0xFFFFFF, QPoint(),
                           QRect(QPoint(0, 0), dest.size()), SRCPAINT);
        } else {
            blitPart(dc, dest, l.image->surface, false, index, l.cx, SRCPAINT);
        }
    }
    dc.state.textColor = text;
    dc.state.bkColor = back;
}

} // namespace

// Each side must be from 1 to 4096 pixels.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Guard guard(lock());
    auto* l = new _IMAGELIST();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    l->grow = std::max(1, grow);
    std::fill(std::begin(l->overlays), std::end(l->overlays), -1);
    // At least one slot is allocated, so initial 0 with cx 16 gives an image bitmap 16 pixels
    // wide.
    int room = std::clamp(initial, 1, 4096);
    l->image = newBitmap(room * cx, cy, 32);
    l->mask = masked(*l) ? newBitmap(room * cx, cy, 1) : nullptr;
    if (l->image == nullptr || (masked(*l) && l->mask == nullptr)) {
        delete l->image;
        delete l->mask;
        delete l;
        return nullptr;
    }
    // Both bitmaps are published so ImageList_GetImageInfo can hand out their handles.
    publishBitmap(l->image);
    if (l->mask != nullptr) {
        publishBitmap(l->mask);
    }
    lists().insert(l);
    return l;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST list) {
    Guard guard(lock());
    if (listFrom(list) == nullptr) {
        return FALSE;
    }
    // Both bitmaps are released through their handles before the list is unregistered and freed.
    DeleteObject(list->image);
    if (list->mask != nullptr) {
        DeleteObject(list->mask);
    }
    lists().erase(list);
    delete list;
    return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    Guard guard(lock());
    Bitmap* bitmap = bitmapFrom(image);
    Bitmap* maskBitmap = bitmapFrom(mask);
    if (listFrom(list) == nullptr || bitmap == nullptr) {
        return -1;
    }
    _IMAGELIST& l = *list;
    // Every whole cx-wide strip of the bitmap becomes one image. With cx 16, 48 pixels add 3
    // images, and 40 pixels add 2 and drop the last 8 columns. A bitmap narrower than cx still
    // adds one image.
    int added = std::max(1, bitmap->surface.width() / l.cx);
    if (!reserve(l, l.count + added)) {
        return -1;
    }
    int first = l.count;
    for (int i = 0; i < added; ++i) {
        // A non-zero mask pixel marks the image pixel at the same position transparent. A missing
        // or unknown mask handle, or a pixel outside the mask, leaves the image pixel opaque.
        storeSlot(l, first + i, bitmap->surface, i * l.cx, [&](int x, int y, uint32_t) {
            const Surface* m = maskBitmap != nullptr ? &maskBitmap->surface : nullptr;
            return m != nullptr && x < m->width() && y < m->height() && m->pixel(x, y) != 0;
        });
    }
    l.count += added;
    // Returns the index of the first image added.
    return first;
}

int WINAPI ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
    Guard guard(lock());
    Bitmap* bitmap = bitmapFrom(image);
    if (listFrom(list) == nullptr || bitmap == nullptr) {
        return -1;
    }
    _IMAGELIST& l = *list;
    int added = std::max(1, bitmap->surface.width() / l.cx);
    if (!reserve(l, l.count + added)) {
        return -1;
    }
    // Pixels exactly equal to the key colour become transparent; in an unmasked list the key has
    // no effect.
    uint32_t key = rgbFromColorref(maskColor);
    int first = l.count;
    for (int i = 0; i < added; ++i) {
        storeSlot(l, first + i, bitmap->surface, i * l.cx,
                  [&](int, int, uint32_t rgb) { return rgb == key; });
    }
    l.count += added;
    return first;
}

int WINAPI ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON handle) {
    Guard guard(lock());
    Icon* icon = iconFrom(handle);
    // Index -1 appends; any other index must name an existing image, which is overwritten.
    if (listFrom(list) == nullptr || icon == nullptr || index < -1 || index >= list->count) {
        return -1;
    }
    _IMAGELIST& l = *list;
    Icon* sized =
        icon->width() == l.cx && icon->height() == l.cy ? nullptr : resizedIcon(*icon, l.cx, l.cy);
    const Icon& use = sized != nullptr ? *sized : *icon;
    int slot = index;
    if (slot == -1) {
        if (!reserve(l, l.count + 1)) {
            delete sized;
            return -1;
        }
        slot = l.count++;
    }
    // Icon masks also use 1 for transparent, so their bits carry over directly.
    storeSlot(l, slot, use.color, 0,
              [&](int x, int y, uint32_t) { return use.mask.rawPixel(x, y) != 0; });
    delete sized;
    return slot;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST list, int index) {
    Guard guard(lock());
    if (listFrom(list) == nullptr || index < -1 || index >= list->count) {
        return FALSE;
    }
    _IMAGELIST& l = *list;
    if (index == -1) {
        // Index -1 removes every image by resetting count, and the pixels stay until they are
        // overwritten.
        l.count = 0;
        return TRUE;
    }
    // Later images move one slot to the left.
    for (Bitmap* b : {l.image, l.mask}) {
        if (b == nullptr) {
            continue;
        }
        for (int y = 0; y < l.cy; ++y) {
            // With count 4, index 1 and cx 16, columns 32 to 63 move to 16 to 47, and the last
            // slot keeps stale pixels beyond count.
            for (int x = (index + 1) * l.cx; x < l.count * l.cx; ++x) {
                b->surface.setRawPixel(x - l.cx, y, b->surface.rawPixel(x, y));
            }
        }
    }
    --l.count;
    // Overlays pointing at the removed image are cleared, and those pointing at later images move
    // one index down with them.
    for (int& overlay : l.overlays) {
        if (overlay == index) {
            overlay = -1;
        } else if (overlay > index) {
            --overlay;
        }
    }
    return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST list) {
    Guard guard(lock());
    // An invalid handle reads as an empty list.
    return listFrom(list) != nullptr ? list->count : 0;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    Guard guard(lock());
    if (listFrom(list) == nullptr || cx == nullptr || cy == nullptr) {
        return FALSE;
    }
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info) {
    Guard guard(lock());
    if (listFrom(list) == nullptr || info == nullptr || index < 0 || index >= list->count) {
        return FALSE;
    }
    // These are the list's own bitmaps, not copies. rcImage gives the slot with exclusive right
    // and bottom edges: index 2 with cx 16 spans 32 to 48.
    info->hbmImage = list->image;
    info->hbmMask = list->mask;
    info->Unused1 = 0;
    info->Unused2 = 0;
    info->rcImage = RECT{index * list->cx, 0, (index + 1) * list->cx, list->cy};
    return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
    Guard guard(lock());
    if (listFrom(list) == nullptr) {
        // An invalid handle returns CLR_NONE and changes nothing; otherwise the previous colour is
        // returned.
        return CLR_NONE;
    }
    COLORREF old = list->background;
    list->background = color;
    return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST list) {
    Guard guard(lock());
    return listFrom(list) != nullptr ? list->background : CLR_NONE;
}

BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay) {
    Guard guard(lock());
    // Overlay numbers run from 1 to 15, and image -1 detaches the overlay.
    if (listFrom(list) == nullptr || overlay < 1 || overlay > kMaxOverlay || image < -1 ||
        image >= list->count) {
        return FALSE;
    }
    list->overlays[overlay] = image;
    return TRUE;
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy,
                             COLORREF background, COLORREF foreground, UINT style) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (listFrom(list) == nullptr || dc == nullptr || index < 0 || index >= list->count) {
        return FALSE;
    }
    _IMAGELIST& l = *list;
    // A smaller size shows the image's top-left part, unscaled.
    int w = dx > 0 ? std::min(dx, l.cx) : l.cx;
    int h = dy > 0 ? std::min(dy, l.cy) : l.cy;
    // CLR_DEFAULT selects the list's own background colour.
    COLORREF bk = background == CLR_DEFAULT ? l.background : background;
    QRect dest(x, y, w, h);
    const Blend blend = blendFor(style, foreground);
    drawSlot(l, index, *dc, dest, bk, style, blend);
    // The overlay number sits in bits 8 and up of the style.
    int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
    // The overlay is drawn transparently over the same rectangle with the same blend, except in
    // mask-only draws.
    if (overlay >= 1 && overlay <= kMaxOverlay && l.overlays[overlay] >= 0 && !(style & ILD_MASK)) {
        drawSlot(l, l.overlays[overlay], *dc, dest, CLR_NONE, ILD_TRANSPARENT, blend);
    }
    return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style) {
    // CLR_DEFAULT for both colours selects the list's background and the system highlight colour
    // for any blend.
    return ImageList_DrawEx(list, index, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON WINAPI ImageList_GetIcon(HIMAGELIST list, int index, UINT flags) {
    Guard guard(lock());
    if (listFrom(list) == nullptr || index < 0 || index >= list->count) {
        return nullptr;
    }
    _IMAGELIST& l = *list;
    Icon* icon = newIcon(l.cx, l.cy);
    if (icon == nullptr) {
        return nullptr;
    }
    // The stored image and mask of the slot are copied as they are; an unmasked list gives an
    // all-opaque icon mask.
    for (int y = 0; y < l.cy; ++y) {
        for (int x = 0; x < l.cx; ++x) {
            icon->color.setPixel(x, y, l.image->surface.pixel(index * l.cx + x, y));
            icon->mask.setRawPixel(
                x, y, l.mask != nullptr ? l.mask->surface.rawPixel(index * l.cx + x, y) : 0);
        }
    }
    // The new icon is registered and its handle returned, and the list keeps no reference to it.
    return publishIcon(icon);
}
