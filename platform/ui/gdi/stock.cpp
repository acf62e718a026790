// The stock objects: brushes, pens, fonts and the default bitmap.
#include "ui/gdi/bitmap.h"
#include "ui/gdi/brush.h"
#include "ui/gdi/font.h"
#include "ui/gdi/palette.h"

#include <winbase.h>

#include <cstring>

namespace platform::gdi {
namespace {

// Marks the object as stock, passes it to publish, and returns the same pointer so each helper
// below can end with this call.
template <typename T> T* makeStock(T* object) {
    object->stock = true;
    publish(object);
    return object;
}

// Each call allocates a new brush; GetStockObject calls this at most once per index because it
// caches the result.
Brush* stockBrush(UINT style, COLORREF color) {
    auto* brush = new Brush();
    brush->style = style;
    brush->color = color;
    return makeStock(brush);
}

Pen* stockPen(UINT style, COLORREF color) {
    auto* pen = new Pen();
    pen->style = style;
    pen->color = color;
    return makeStock(pen);
}

// The copy stops at LF_FACESIZE - 1 characters, so the last byte of lfFaceName is never written
// here.
Font* stockFont(const char* face, int height, int weight, BYTE pitch) {
    auto* font = new Font();
    std::strncpy(font->logFont.lfFaceName, face, LF_FACESIZE - 1);
    font->logFont.lfHeight = height;
    font->logFont.lfWeight = weight;
    font->logFont.lfPitchAndFamily = pitch;
    return makeStock(font);
}

// The twenty colours of the system's default palette.
constexpr BYTE kDefaultPalette[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Indexes that share an appearance, such as BLACK_BRUSH and DC_BRUSH, still get separate objects,
// because GetStockObject caches per index. An index in range with no case here yields nullptr.
// That null is cached, so later calls for it retry and fail again.
GdiObject* makeStockObject(int index) {
    switch (index) {
    case WHITE_BRUSH:
        return stockBrush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH:
        return stockBrush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH:
        return stockBrush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return stockBrush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH:
    case DC_BRUSH:
        return stockBrush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH:
        return stockBrush(BS_NULL, 0);
    case WHITE_PEN:
        return stockPen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN:
    case DC_PEN:
        return stockPen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN:
        return stockPen(PS_NULL, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        return stockFont("Courier", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT:
        // A negative lfHeight asks for that character height rather than cell height, so -11 means
        // an 11-unit character.
        return stockFont("MS Sans Serif", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        return stockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    // Shares the single palette built by defaultPalette, so this slot and direct callers hold the
    // same object.
    case DEFAULT_PALETTE:
        return defaultPalette();
    default:
        return nullptr;
    }
}

} // namespace

// The function-local static runs its initialiser once, even under concurrent first calls. It fills
// one entry per row of kDefaultPalette, with flags 0.
Palette* defaultPalette() {
    static Palette* palette = [] {
        auto* p = new Palette();
        for (const auto& c : kDefaultPalette) {
            p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
        }
        return makeStock(p);
    }();
    return palette;
}

// Goes through GetStockObject, so it returns the same cached object as
// GetStockObject(SYSTEM_FONT).
Font* systemFont() {
    return static_cast<Font*>(GetStockObject(SYSTEM_FONT));
}

} // namespace platform::gdi

using namespace platform::gdi;

HGDIOBJ WINAPI GetStockObject(int index) {
    // The table size assumes DC_PEN is the highest stock index handled.
    constexpr int kCount = DC_PEN + 1;
    static GdiObject* objects[kCount] = {};
    // Negative or too-large indexes return null before the lock is taken.
    if (index < 0 || index >= kCount) {
        return nullptr;
    }
    // Holding the lock across the check and the creation means two first callers for one index get
    // the same object.
    Guard guard(lock());
    if (objects[index] == nullptr) {
        objects[index] = makeStockObject(index);
    }
    return objects[index];
}
