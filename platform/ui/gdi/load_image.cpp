// LoadImage of bitmap, icon and cursor files, or of the same files compiled into a module as
// resources (by numeric id, without LR_LOADFROMFILE).
#include "ui/gdi/image_file.h"

#include "ui/dialogs/resource_table.h"

#include "base/path.h"

#include <windows.h>

#include <fstream>
#include <iterator>

using namespace platform::gdi;

namespace {

constexpr DWORD kResourceNameNotFound = 1814;
// Files larger than 64 MiB (67,108,864 bytes) are refused before any of their bytes are read.
constexpr std::streamoff kMaxFileBytes = 64 << 20;
constexpr int kDefaultIconSize = 32;

// Reads the whole file, after resolvePath maps the name. It fails when the file cannot be opened,
// is too large, or yields fewer bytes than its size.
bool readFile(const char* name, std::vector<uint8_t>& out) {
    std::string path = platform::resolvePath(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileBytes) {
        return false;
    }
    in.seekg(0);
    out.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), size);
    return static_cast<bool>(in);
}

} // namespace

HANDLE WINAPI LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int width, int height,
                        UINT flags) {
    std::vector<uint8_t> data;
    if (!(flags & LR_LOADFROMFILE)) {
        // Any type other than a bitmap or an icon looks up a cursor group; unsupported types then
        // fail in the switch below.
        LPCSTR resourceType = type == IMAGE_BITMAP ? RT_BITMAP
                              : type == IMAGE_ICON ? RT_GROUP_ICON
                                                   : RT_GROUP_CURSOR;
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        if (!name || !platform::dialogs::resourceBytes(instance, resourceType, name, &bytes, &size)) {
            SetLastError(kResourceNameNotFound);
            return nullptr;
        }
        // The resource bytes are copied, so decoding works on a buffer this call owns.
        data.assign(bytes, bytes + size);
    } else {
        // A name whose upper bits are all zero is an integer resource id and cannot name a file.
        if (name == nullptr || (reinterpret_cast<uintptr_t>(name) >> 16) == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (!readFile(name, data)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
    }
    Guard guard(lock());
    switch (type) {
    case IMAGE_BITMAP: {
        Bitmap* bitmap = decodeBmpFile(data, (flags & LR_CREATEDIBSECTION) != 0);
        if (bitmap == nullptr) {
            SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
        return publishBitmap(bitmap);
    }
    case IMAGE_ICON:
    case IMAGE_CURSOR: {
        // With LR_DEFAULTSIZE a zero size becomes 32; without it, zero asks decodeIconFile for the
        // first image's own size.
        if (flags & LR_DEFAULTSIZE) {
            width = width == 0 ? kDefaultIconSize : width;
            height = height == 0 ? kDefaultIconSize : height;
        }
        Icon* icon = decodeIconFile(data, type == IMAGE_CURSOR, width, height);
        if (icon == nullptr) {
            SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
        return publishIcon(icon);
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}
