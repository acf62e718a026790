// Conversions between clipboard formats: the three text encodings, bitmaps and DIBs, DROPFILES.
#include "ui/clipboard/format_convert.h"

#include "ui/text_codec.h"

#include <shlobj.h>

#include <cstring>

namespace platform::clipboard {
namespace {

// Code page 437 (the OEM text of US Windows), bytes 0x80 to 0xFF.
constexpr char16_t kOem437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ASCII passes through; any other character is looked for in the table one entry at a time, its
// byte being 0x80 plus its index, and one not found becomes '?'.
char oemByte(char16_t c) {
    if (c < 0x80) return static_cast<char>(c);
    for (int i = 0; i < 128; ++i)
        if (kOem437High[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

bool isTextFormat(UINT format) {
    return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT;
}

// The whole allocation is read, which may run past what was written, so text and file-list readers
// stop at their zeros; a null or empty block or a failed lock gives an empty string.
std::string blockBytes(HGLOBAL block) {
    SIZE_T size = GlobalSize(block);
    const void* data = size ? GlobalLock(block) : nullptr;
    if (!data) return {};
    std::string bytes(static_cast<const char*>(data), size);
    GlobalUnlock(block);
    return bytes;
}

HGLOBAL blockFrom(const std::string& bytes) {
    // An empty string still gets a one-byte block, of which nothing is written.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    void* data = block ? GlobalLock(block) : nullptr;
    if (!data) {
        if (block) GlobalFree(block);
        return nullptr;
    }
    memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Unicode text is read as little-endian pairs up to the first zero unit, a lone last byte ignored:
// 41 00 42 00 00 00 gives AB. Narrow text is cut at its first zero.
std::u16string textAsUtf16(const std::string& bytes, UINT format) {
    std::u16string text;
    if (format == CF_UNICODETEXT) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (c == 0) break;
            text.push_back(c);
        }
        return text;
    }
    size_t end = bytes.find('\0');
    std::string_view narrow(bytes.data(), end == std::string::npos ? bytes.size() : end);
    if (format == CF_OEMTEXT) {
        for (unsigned char b : narrow)
            text.push_back(b < 0x80 ? b : kOem437High[b - 0x80]);
        return text;
    }
    return ansiToUtf16(narrow.data(), static_cast<int>(narrow.size()));
}

// The result always ends in a terminator, two zero bytes for Unicode and one otherwise: AB as
// Unicode becomes 41 00 42 00 00 00.
std::string textFromUtf16(const std::u16string& text, UINT format) {
    std::string bytes;
    if (format == CF_UNICODETEXT) {
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        bytes.append(2, '\0');
        return bytes;
    }
    if (format == CF_OEMTEXT) {
        for (char16_t c : text)
            bytes.push_back(oemByte(c));
    } else {
        bytes = utf16ToAnsi(text);
    }
    bytes.push_back('\0');
    return bytes;
}

// Decoded from one encoding into UTF-16 and encoded into the other; a block that cannot be read
// yields a block holding only the terminator.
HGLOBAL convertText(HGLOBAL source, UINT from, UINT to) {
    return blockFrom(textFromUtf16(textAsUtf16(blockBytes(source), from), to));
}

// Any bitmap comes out as a bottom-up 32-bit BI_RGB DIB with no colour table, so rows need no
// padding: 3 by 2 pixels gives 40 header bytes plus 24 of pixels.
HGLOBAL dibFromBitmap(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || GetObject(bitmap, sizeof info, &info) != static_cast<int>(sizeof info) ||
        info.bmWidth <= 0 || info.bmHeight <= 0)
        return nullptr;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = info.bmWidth;
    header.biHeight = info.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    size_t pixels = static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight) * 4;
    header.biSizeImage = static_cast<DWORD>(pixels);
    std::string bytes(sizeof header + pixels, '\0');
    memcpy(bytes.data(), &header, sizeof header);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO asked{};
    asked.bmiHeader = header;
    int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight),
                          bytes.data() + sizeof header, &asked, DIB_RGB_COLORS);
    DeleteDC(dc);
    // Fewer lines than the height means the copy failed, and no block is made.
    if (lines != info.bmHeight) return nullptr;
    return blockFrom(bytes);
}

HBITMAP bitmapFromDib(HGLOBAL dib) {
    std::string bytes = blockBytes(dib);
    if (bytes.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER header;
    memcpy(&header, bytes.data(), sizeof header);
    // Bottom-up (positive) and top-down (negative) heights pass; a zero height or width, or a
    // header claiming more bytes than the block, is refused.
    if (header.biSize < sizeof header || header.biSize > bytes.size() || header.biWidth <= 0 ||
        header.biHeight == 0 || header.biPlanes != 1)
        return nullptr;
    // The pixels follow the header, the three masks of a BI_BITFIELDS image and the colour table.
    size_t colors = header.biClrUsed;
    // With biClrUsed zero an image of 8 bits or fewer has a full table: at 8 bits, 256 entries of
    // 4 bytes put the pixels at 40 + 1024 = 1064.
    if (colors == 0 && header.biBitCount <= 8) colors = size_t{1} << header.biBitCount;
    size_t offset = header.biSize + colors * 4 + (header.biCompression == 3 ? 12 : 0);
    int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits is 72 bits, rounded to 96, so 12
    // bytes.
    size_t stride = ((static_cast<size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    if (offset > bytes.size() || stride * static_cast<size_t>(height) > bytes.size() - offset)
        return nullptr;
    std::string infoBytes(bytes.data(), offset);
    // Padded to at least a BITMAPINFO so the cast never reaches past the copy when there is no
    // colour table (a 40-byte header is shorter than BITMAPINFO).
    infoBytes.resize(std::max(offset, sizeof(BITMAPINFO)), '\0');
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(infoBytes.data());
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = SetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bytes.data() + offset, bmi,
                          DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines != height) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

// Names are narrow and each ends in a zero, and one more zero ends the list: a and bc give the
// header, then a, zero, bc, zero, zero; an empty list gets two zeros after the header.
HGLOBAL dropFilesBlock(const std::vector<std::string>& paths, POINT point, bool nonClient) {
    DROPFILES head{};
    head.pFiles = sizeof head;
    head.pt = point;
    head.fNC = nonClient;
    head.fWide = FALSE;
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    for (const std::string& path : paths) {
        bytes += path;
        bytes.push_back('\0');
    }
    bytes.push_back('\0');
    if (paths.empty()) bytes.push_back('\0');
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    void* data = block ? GlobalLock(block) : nullptr;
    if (!data) return block ? GlobalFree(block) : nullptr;
    memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// pFiles must point inside the block and past the header, else no names are returned.
std::vector<std::string> dropFilesNames(const std::string& bytes) {
    std::vector<std::string> names;
    if (bytes.size() < sizeof(DROPFILES)) return names;
    DROPFILES head;
    memcpy(&head, bytes.data(), sizeof head);
    if (head.pFiles < sizeof head || head.pFiles >= bytes.size()) return names;
    size_t at = head.pFiles;
    // Wide names are turned into ANSI text; an empty name ends the list, and a last name with no
    // zero unit after it is dropped.
    if (head.fWide) {
        std::u16string name;
        for (; at + 1 < bytes.size(); at += 2) {
            char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
            if (c != 0) {
                name.push_back(c);
                continue;
            }
            if (name.empty()) break;
            names.push_back(utf16ToAnsi(name));
            name.clear();
        }
        return names;
    }
    while (at < bytes.size()) {
        size_t end = bytes.find('\0', at);
        // A name running to the end of the block without its zero is cut off, not read past.
        if (end == std::string::npos || end == at) break;
        names.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

} // namespace platform::clipboard
