// DIB sections and the calls that move pixels between DIBs in memory and bitmaps or DCs.
#include "ui/gdi/dib_format.h"
#include "ui/gdi/raster.h"

#include <winbase.h>

#include <cstdint>
#include <climits>
#include <cstring>

using namespace platform::gdi;

namespace {

constexpr size_t kTrusted = SIZE_MAX;

// A surface looking at a caller's DIB rows (`lines` of them), decoding RLE into a private copy.
struct DibView {
    // Either attached to the caller's rows (uncompressed) or owning pixels decoded from RLE.
    Surface surface;
    Surface decoded;
};

// The view's height is forced to `lines`, so only that many rows are looked at. RLE data is
// decoded into newly allocated pixels, and it fails when the header gives an image size of 0.
// Uncompressed rows are attached without a copy, so reads and writes go to the caller's memory. A
// null `bits` fails.
bool viewDib(const DibDescription& d, const void* bits, int lines, DibView& view) {
    if (bits == nullptr) {
        return false;
    }
    Layout layout = d.layout;
    layout.height = lines;
    if (d.compression == BI_RLE8 || d.compression == BI_RLE4) {
        if (!view.surface.allocate(layout)) {
            return false;
        }
        view.surface.colors() = d.colors;
        // Pads the table so that every possible index decodes. A 4-bit DIB with 6 listed colours
        // gets 16 entries, and indices 6 to 15 read as black.
        view.surface.colors().resize(size_t{1} << layout.bitsPerPixel, 0);
        // The header states the compressed size; the stream's end marker stops it earlier.
        return d.imageBytes > 0 && decodeRle(static_cast<const uint8_t*>(bits), d.imageBytes,
                                             d.compression == BI_RLE4, view.surface);
    }
    view.surface.attach(layout, static_cast<uint8_t*>(const_cast<void*>(bits)));
    auto& colors = view.surface.colors();
    // Only the entries present in both tables are copied.
    for (size_t i = 0; i < colors.size() && i < d.colors.size(); ++i) {
        colors[i] = d.colors[i];
    }
    return true;
}

// DIB sections keep the top-down sign in biHeight. Ordinary bitmaps are always reported as
// bottom-up with a positive height. biSizeImage is the DWORD-aligned stride times the height.
// biSize is left untouched.
void fillHeader(const Bitmap& bitmap, BITMAPINFOHEADER& h) {
    const Surface& s = bitmap.surface;
    h.biWidth = s.width();
    h.biHeight = bitmap.dibSection && s.topDown() ? -s.height() : s.height();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(s.bitsPerPixel());
    h.biCompression = bitmap.dibSection ? bitmap.compression : BI_RGB;
    h.biSizeImage = static_cast<DWORD>(dibStride(s.width(), s.bitsPerPixel()) * s.height());
    h.biClrUsed = 0;
    h.biClrImportant = 0;
}

// Writes all 2^bpp entries, whatever biClrUsed says, so the caller's table must have room for
// them. The bitmap's own colours are used only when its depth matches; otherwise the default table
// for that depth is used. The table is padded with black or cut to size.
void writeColorTable(const Bitmap& bitmap, int bpp, BITMAPINFO* info) {
    if (bpp > 8) {
        return;
    }
    std::vector<uint32_t> table =
        bitmap.surface.bitsPerPixel() == bpp ? bitmap.surface.colors() : defaultColorTable(bpp);
    table.resize(size_t{1} << bpp, 0);
    for (size_t i = 0; i < table.size(); ++i) {
        RGBQUAD& q = info->bmiColors[i];
        q.rgbRed = static_cast<BYTE>(table[i] >> 16);
        q.rgbGreen = static_cast<BYTE>(table[i] >> 8);
        q.rgbBlue = static_cast<BYTE>(table[i]);
        q.rgbReserved = 0;
    }
}

} // namespace

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset) {
    Guard guard(lock());
    // Cleared first, so every failure leaves *bits null.
    if (bits != nullptr) {
        *bits = nullptr;
    }
    // hdc only matters for DIB_PAL_COLORS. If it is null or not a live DC, describeDib falls back
    // to the default palette.
    DeviceContext* dc = hdc != nullptr ? dcFrom(hdc) : nullptr;
    DibDescription d;
    // A non-null section fails. RLE formats fail too, since *bits hands out the raw pixel buffer.
    if (section != nullptr || !describeDib(info, kTrusted, usage, dc, d) ||
        d.compression == BI_RLE8 || d.compression == BI_RLE4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* bitmap = new Bitmap();
    bitmap->dibSection = true;
    bitmap->compression = d.compression;
    // If allocation fails, the bitmap is deleted before it is ever published, so no handle exists
    // for it.
    if (!bitmap->surface.allocate(d.layout)) {
        delete bitmap;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto& colors = bitmap->surface.colors();
    for (size_t i = 0; i < colors.size() && i < d.colors.size(); ++i) {
        colors[i] = d.colors[i];
    }
    if (bits != nullptr) {
        *bits = bitmap->surface.bits();
    }
    return publishBitmap(bitmap);
}

// Has three modes. With bits null and biBitCount 0, it fills the header from the bitmap. With bits
// null and a depth given, it fills only biSizeImage and the colour table. Otherwise it copies
// rows. The query modes return TRUE, and hdc must be a live DC in every mode.
int WINAPI GetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, LPVOID bits,
                     LPBITMAPINFO info, UINT usage) {
    Guard guard(lock());
    Bitmap* bitmap = bitmapFrom(handle);
    if (dcFrom(hdc) == nullptr || bitmap == nullptr || info == nullptr ||
        info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    const Surface& s = bitmap->surface;
    if (bits == nullptr) {
        if (h.biBitCount == 0) {
            fillHeader(*bitmap, h);
            return TRUE;
        }
        // Example: width 10 at 24 bpp needs 30 bytes per row, rounded up to a stride of 32, times
        // the bitmap height.
        h.biSizeImage = static_cast<DWORD>(dibStride(s.width(), h.biBitCount) * s.height());
        writeColorTable(*bitmap, h.biBitCount, info);
        return TRUE;
    }
    // Any compression other than BI_BITFIELDS is rewritten to BI_RGB in the caller's header.
    h.biCompression = h.biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
    if (h.biBitCount <= 8) {
        writeColorTable(*bitmap, h.biBitCount, info);
    }
    DibDescription d;
    // A start row at or past the bitmap height returns 0.
    if (!describeDib(info, kTrusted, DIB_RGB_COLORS, nullptr, d) || start >= UINT(s.height())) {
        return 0;
    }
    int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(s.height()) - start));
    Layout layout = d.layout;
    layout.height = count;
    Surface out;
    // The caller's buffer is written in place, with the layout cut down to the rows being copied.
    out.attach(layout, static_cast<uint8_t*>(bits));
    for (size_t i = 0; i < out.colors().size() && i < d.colors.size(); ++i) {
        out.colors()[i] = d.colors[i];
    }
    // Only the columns both images have are copied, converted through a row of 32-bit values.
    int width = std::min(out.width(), s.width());
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int i = 0; i < count; ++i) {
        int scan = static_cast<int>(start) + i;
        // Scan lines count from the bottom of a bottom-up DIB.
        int srcRow = d.layout.topDown ? scan : s.height() - 1 - scan;
        // Example for a bottom-up DIB of height 100 with start 0 and count 10: scan 0 reads source
        // row 99 and writes buffer row 9.
        int outRow = d.layout.topDown ? i : count - 1 - i;
        s.readRow(srcRow, 0, width, row.data());
        out.writeRow(outRow, 0, width, row.data());
    }
    return count;
}

// Stock bitmaps are refused. For RLE data, start and lines are ignored: the whole image is decoded
// and written from scan 0. The return value is the number of rows written.
int WINAPI SetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, const void* bits,
                     const BITMAPINFO* info, UINT usage) {
    Guard guard(lock());
    Bitmap* bitmap = bitmapFrom(handle);
    DeviceContext* dc = hdc != nullptr ? dcFrom(hdc) : nullptr;
    DibDescription d;
    if (bitmap == nullptr || bitmap->stock || !describeDib(info, kTrusted, usage, dc, d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Surface& s = bitmap->surface;
    bool compressed = d.compression == BI_RLE8 || d.compression == BI_RLE4;
    int total = compressed ? d.layout.height : static_cast<int>(lines);
    if (compressed) {
        start = 0;
    }
    DibView view;
    if (total <= 0 || !viewDib(d, bits, total, view)) {
        return 0;
    }
    int width = std::min(s.width(), view.surface.width());
    std::vector<uint32_t> row(static_cast<size_t>(width));
    int written = 0;
    for (int i = 0; i < total; ++i) {
        int scan = static_cast<int>(start) + i;
        // Stops at whichever ends first, the bitmap or the DIB.
        if (scan >= s.height() || scan >= d.layout.height) {
            break;
        }
        // Example for a bottom-up DIB, bitmap height 50, start 0 and total 10: i = 0 writes bitmap
        // row 49 from buffer row 9.
        int dstRow = d.layout.topDown ? scan : s.height() - 1 - scan;
        int srcRow = d.layout.topDown ? i : total - 1 - i;
        view.surface.readRow(srcRow, 0, width, row.data());
        s.writeRow(dstRow, 0, width, row.data());
        ++written;
    }
    return written;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                         int ySrc, int srcWidth, int srcHeight, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    DibDescription d;
    if (dc == nullptr || !describeDib(info, kTrusted, usage, dc, d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DibView view;
    if (!viewDib(d, bits, d.layout.height, view)) {
        return 0;
    }
    // Source rectangles of bottom-up DIBs are measured from the image's lower-left corner.
    int64_t topSrc = d.layout.topDown ? ySrc : int64_t{d.layout.height} - ySrc - srcHeight;
    bool ok = stretchSurface(*dc, Extent(xDest, yDest, destWidth, destHeight), view.surface, false,
                             0xFFFFFF, QPoint(), Extent(xSrc, topSrc, srcWidth, srcHeight), rop);
    // Success returns |srcHeight|, clamped to INT_MAX.
    return ok ? static_cast<int>(std::min<int64_t>(std::abs(int64_t{srcHeight}), INT_MAX)) : 0;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc,
                             int ySrc, UINT startScan, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT usage) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    DibDescription d;
    if (dc == nullptr || !describeDib(info, kTrusted, usage, dc, d) || lines == 0 ||
        width > 65536 || height > 65536) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool compressed = d.compression == BI_RLE8 || d.compression == BI_RLE4;
    // For RLE data the whole image is decoded and startScan is treated as 0. Otherwise the buffer
    // holds `lines` scans, beginning at startScan.
    int bufferLines = compressed ? d.layout.height : static_cast<int>(lines);
    if (compressed) {
        startScan = 0;
    }
    DibView view;
    if (!viewDib(d, bits, bufferLines, view)) {
        return 0;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // Maps each destination column and row to a source column and row, with -1 where the source
    // has no pixel.
    SourceMap map;
    map.surface = &view.surface;
    map.xs.resize(static_cast<size_t>(w));
    map.ys.resize(static_cast<size_t>(h));
    for (int i = 0; i < w; ++i) {
        int sx = xSrc + i;
        map.xs[static_cast<size_t>(i)] = sx >= 0 && sx < view.surface.width() ? sx : -1;
    }
    Layout full = d.layout;
    for (int j = 0; j < h; ++j) {
        // Destination rows run down; bottom-up scans run up from ySrc.
        int scan = d.layout.topDown ? ySrc + j : ySrc + h - 1 - j;
        int index = scan - static_cast<int>(startScan);
        int row = -1;
        if (index >= 0 && index < bufferLines && scan < full.height) {
            row = d.layout.topDown ? index : bufferLines - 1 - index;
        }
        map.ys[static_cast<size_t>(j)] = row;
    }
    // 0xCC is the SRCCOPY raster operation code.
    rasterOp(*dc, toTarget(*dc, QRect(xDest, yDest, w, h)), 0xCC, nullptr, &map, nullptr);
    // Reports `lines` however many rows actually landed.
    return static_cast<int>(lines);
}

// Works only when a DIB section is selected into the DC. Entries run from `start` up to count or
// the end of the table, and a start past the end copies nothing. Each entry is converted to
// RGBQUAD order: blue, green, red.
UINT WINAPI GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr || dc->state.bitmap == nullptr || !dc->state.bitmap->dibSection ||
        colors == nullptr) {
        return 0;
    }
    const auto& table = dc->state.bitmap->surface.colors();
    UINT copied = 0;
    for (UINT i = start; i < table.size() && copied < count; ++i, ++copied) {
        colors[copied] = RGBQUAD{static_cast<BYTE>(table[i]), static_cast<BYTE>(table[i] >> 8),
                                 static_cast<BYTE>(table[i] >> 16), 0};
    }
    return copied;
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr || dc->state.bitmap == nullptr || !dc->state.bitmap->dibSection ||
        colors == nullptr) {
        return 0;
    }
    auto& table = dc->state.bitmap->surface.colors();
    UINT copied = 0;
    // Only entries the table already has are overwritten; the table never grows. The number
    // written is returned.
    for (UINT i = start; i < table.size() && copied < count; ++i, ++copied) {
        const RGBQUAD& q = colors[copied];
        table[i] = (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
    }
    return copied;
}
