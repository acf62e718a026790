// Test hooks that save what a DC, bitmap or window shows as a PNG file.
#include "vektest.h"

#include "ui/gdi/dc.h"

#include <QImage>

using namespace platform::gdi;

BOOL VekTestSaveDCImage(HDC hdc, LPCSTR path) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr || dc->target == nullptr || path == nullptr) {
        return FALSE;
    }
    return dc->target->toImage().save(QString::fromLocal8Bit(path), "PNG");
}

BOOL VekTestSaveBitmapImage(HGDIOBJ handle, LPCSTR path) {
    Guard guard(lock());
    Bitmap* bitmap = bitmapFrom(handle);
    if (bitmap == nullptr || path == nullptr) {
        return FALSE;
    }
    return bitmap->surface.toImage().save(QString::fromLocal8Bit(path), "PNG");
}
