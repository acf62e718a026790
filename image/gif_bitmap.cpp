// Frames to device-independent bitmaps.
#include "gif_internal.h"

#include <algorithm>
#include <cstring>

namespace vekimage {
namespace {

// RGBQUAD keeps blue first, while RGB packs red into the low byte, so the fields are reordered
// here.
COLORREF colorOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// The drawing code leaves out pixels by colour, so an opaque entry with the transparent entry's
// colour would vanish too: the transparent entry then gets a colour no other entry has.
COLORREF uniqueKey(RGBQUAD* colors, int index) {
    // All 256 entries are searched, including those past the frame's palette, which stay zero
    // (black) from the zeroed table.
    auto used = [&](COLORREF c) {
        for (int i = 0; i < 256; ++i)
            if (i != index && colorOf(colors[i]) == c)
                return true;
        return false;
    };
    COLORREF key = colorOf(colors[index]);
    if (!used(key))
        return key;
    // Starts at magenta and adds one to each channel, masked to 24 bits: 0xFF00FF + 0x010101
    // masked gives 0x000200, i.e. RGB(0, 2, 0).
    for (COLORREF candidate = RGB(255, 0, 255);; candidate = (candidate + 0x010101) & 0xFFFFFF) {
        if (!used(candidate)) {
            // The new colour is written back so the transparent pixels are drawn in the returned
            // key colour.
            colors[index] = RGBQUAD{GetBValue(candidate), GetGValue(candidate),
                                    GetRValue(candidate), 0};
            return candidate;
        }
    }
}

} // namespace

HBITMAP makeFrameBitmap(const GifFrame& frame, COLORREF* key) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info = {};
    for (int i = 0; i < frame.paletteColors; ++i) {
        const GifColor& c = frame.palette[i];
        info.colors[i] = RGBQUAD{c.b, c.g, c.r, 0};
    }
    *key = 0;
    // The key is set before the size check, so it is filled in even when no bitmap is returned.
    if (frame.transparent)
        *key = uniqueKey(info.colors, frame.transparentIndex);
    if (frame.width <= 0 || frame.height <= 0)
        return nullptr;
    info.header.biSize = sizeof info.header;
    info.header.biWidth = frame.width;
    // A negative height makes the first row the top one, matching the order of frame.pixels.
    info.header.biHeight = -frame.height; // top-down
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 256;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    // Bitmap rows are padded to a multiple of 4 bytes while the frame's rows are packed: width 5
    // gives a stride of 8.
    const size_t stride = (size_t(frame.width) + 3) & ~size_t{3};
    auto* rows = static_cast<uint8_t*>(bits);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(rows + stride * y, frame.pixels.data() + size_t(frame.width) * y, frame.width);
    return bitmap;
}

// Reads in 64 KiB blocks; `bytes` is cleared only once the file opens, and on Failed it holds what
// was read before the error or the limit.
FileRead readWholeFile(LPCSTR path, std::vector<uint8_t>& bytes, size_t limit) {
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FileRead::CannotOpen;
    bytes.clear();
    bool ok = true;
    uint8_t block[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // For example, with a limit of 100000, a second full block would make 131072 bytes, so
        // reading stops with Failed.
        if (bytes.size() + got > limit) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    CloseHandle(file);
    return ok ? FileRead::Ok : FileRead::Failed;
}

} // namespace vekimage
