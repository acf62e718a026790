// LoadIcon: the standard IDI_ icons, drawn once at the system's icon size and shared like
// Windows' own, or an icon compiled into a module.
#include <windows.h>

#include <map>
#include <mutex>

namespace {

struct Look {
    uintptr_t id;
    COLORREF fill;
    const char* sign; // nullptr: the application's window picture
};

const Look kLooks[] = {
    {32512, RGB(255, 255, 255), nullptr}, {32513, RGB(192, 0, 0), "X"},
    {32514, RGB(0, 64, 192), "?"},        {32515, RGB(240, 200, 0), "!"},
    {32516, RGB(0, 64, 192), "i"},        {32517, RGB(255, 255, 255), nullptr},
};

HICON drawIcon(const Look& look) {
    // The icon is square, at the system icon width, for example 32x32 pixels when SM_CXICON is 32.
    const int size = GetSystemMetrics(SM_CXICON);
    HDC hdc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    // The mask is drawn first: white where the icon is transparent and black over the shape. The
    // colour bitmap is then black outside the shape, so those pixels leave the screen unchanged
    // when the icon is drawn.
    HGDIOBJ old = SelectObject(hdc, mask);
    RECT all{0, 0, size, size};
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    if (look.sign)
        Ellipse(hdc, 1, 1, size - 1, size - 1);
    else
        Rectangle(hdc, 2, 4, size - 2, size - 4);
    SelectObject(hdc, color);
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HBRUSH fill = CreateSolidBrush(look.fill);
    SelectObject(hdc, fill);
    if (look.sign) {
        Ellipse(hdc, 1, 1, size - 1, size - 1);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, RGB(255, 255, 255));
        DrawText(hdc, look.sign, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
        Rectangle(hdc, 2, 4, size - 2, size - 4);
        // A six-pixel dark strip across the top of the window picture stands for its caption.
        RECT caption{3, 5, size - 3, 11};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
        FillRect(hdc, &caption, blue);
        DeleteObject(blue);
    }
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, old);
    DeleteObject(fill);
    DeleteDC(hdc);
    ICONINFO icon{TRUE, 0, 0, mask, color};
    HICON made = CreateIconIndirect(&icon);
    DeleteObject(mask);
    DeleteObject(color);
    return made;
}

// Guards the shared icon map in `LoadIcon`.
std::mutex gMutex;

} // namespace

// With no instance, only the ordinal ids in `kLooks` are answered. Each is drawn on first request
// and kept, so every later call returns the same HICON. Other instances go to `LoadImage` at the
// default size.
HICON WINAPI LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (!instance) {
        if (!IS_INTRESOURCE(name)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        auto id = reinterpret_cast<uintptr_t>(name);
        static std::map<uintptr_t, HICON> shared;
        std::lock_guard<std::mutex> lock(gMutex);
        // The lookup and the drawing share one lock, so two threads never draw the same id twice.
        if (auto found = shared.find(id); found != shared.end()) return found->second;
        for (const Look& look : kLooks) {
            if (look.id == id) return shared[id] = drawIcon(look);
        }
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HICON>(LoadImage(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}
