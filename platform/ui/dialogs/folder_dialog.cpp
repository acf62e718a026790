// SHBrowseForFolder: the chosen folder comes back as an item list that carries its path, which
// SHGetPathFromIDList reads and CoTaskMemFree releases.
#include "ui/dialogs/common_dialog_policy.h"

#include <shlobj.h>

#include <cstdlib>
#include <cstring>

namespace platform::dialogs {
namespace {

constexpr char kTag[4] = {'V', 'E', 'K', 'P'};

// cb, the tag, the path with its zero, then the empty item that ends every list.
LPITEMIDLIST listFor(const std::string& path) {
    // For example, "/home" gives 2 + 4 + 5 + 1 = 12 bytes, and cb must fit a USHORT.
    size_t itemSize = sizeof(USHORT) + sizeof kTag + path.size() + 1;
    if (itemSize > 0xFFFF) return nullptr;
    // The two extra bytes come zeroed from calloc and form the terminating empty item. The block
    // is released by CoTaskMemFree's free.
    auto* bytes = static_cast<uint8_t*>(calloc(1, itemSize + sizeof(USHORT)));
    if (!bytes) return nullptr;
    USHORT cb = static_cast<USHORT>(itemSize);
    memcpy(bytes, &cb, sizeof cb);
    memcpy(bytes + sizeof cb, kTag, sizeof kTag);
    memcpy(bytes + sizeof cb + sizeof kTag, path.c_str(), path.size() + 1);
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

} // namespace
} // namespace platform::dialogs

using namespace platform::dialogs;

LPITEMIDLIST WINAPI SHBrowseForFolder(LPBROWSEINFO info) {
    if (!info) return nullptr;
    CommonDialogRequest request;
    request.kind = DialogKind::Folder;
    request.owner = info->hwndOwner;
    request.title = info->lpszTitle ? info->lpszTitle : "Browse for Folder";
    CommonDialogAnswer answer = askCommonDialog(request);
    if (!answer.ok || answer.paths.empty()) return nullptr;
    std::string path = answer.paths.front();
    // Backslashes become forward slashes, and trailing slashes are trimmed except a lone "/". For
    // example, "C:\\a\\b\\" becomes "C:/a/b".
    for (char& c : path)
        if (c == '\\') c = '/';
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (info->pszDisplayName) {
        size_t slash = path.find_last_of('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Only the last path component goes here, cut to MAX_PATH including its terminator.
        snprintf(info->pszDisplayName, MAX_PATH, "%s", name.c_str());
    }
    return listFor(path);
}

BOOL WINAPI SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path) {
    if (!list || !path) return FALSE;
    const auto* bytes = reinterpret_cast<const uint8_t*>(list);
    USHORT cb;
    memcpy(&cb, bytes, sizeof cb);
    // Rejects an item too short to hold the tag and at least one byte, and any list whose tag
    // differs, i.e. one not made by listFor. In both cases an empty string is written.
    if (cb < sizeof cb + sizeof kTag + 1 || memcmp(bytes + sizeof cb, kTag, sizeof kTag) != 0) {
        path[0] = '\0';
        return FALSE;
    }
    const char* stored = reinterpret_cast<const char*>(bytes + sizeof cb + sizeof kTag);
    // Bounded by the bytes cb says the item holds, so a missing terminator cannot run past the
    // item.
    size_t length = strnlen(stored, cb - sizeof cb - sizeof kTag);
    // The caller's buffer is assumed to be MAX_PATH long; a path that would not fit with its
    // terminator is refused.
    if (length >= MAX_PATH) {
        path[0] = '\0';
        return FALSE;
    }
    memcpy(path, stored, length);
    path[length] = '\0';
    return TRUE;
}

void WINAPI CoTaskMemFree(LPVOID memory) {
    free(memory);
}
