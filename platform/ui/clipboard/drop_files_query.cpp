// Reading a file-list block (CF_HDROP, WM_DROPFILES).
#include "base/text_out.h"
#include "ui/clipboard/format_convert.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

// Each call parses the whole block again.
UINT WINAPI DragQueryFile(HDROP drop, UINT index, LPSTR file, UINT size) {
    std::vector<std::string> names =
        platform::clipboard::dropFilesNames(platform::clipboard::blockBytes(drop));
    // The all-ones index asks for the count; an index past the last name gives 0, and a null
    // buffer gives the name's length without its terminating zero.
    if (index == 0xFFFFFFFF) return static_cast<UINT>(names.size());
    if (index >= names.size()) return 0;
    const std::string& name = names[index];
    if (!file) return static_cast<UINT>(name.size());
    return static_cast<UINT>(platform::copyTextOut(name, file, size));
}

BOOL WINAPI DragQueryPoint(HDROP drop, LPPOINT point) {
    std::string bytes = platform::clipboard::blockBytes(drop);
    DROPFILES head{};
    // A block shorter than the header leaves it zeroed, giving point (0,0) and TRUE.
    if (bytes.size() >= sizeof head) memcpy(&head, bytes.data(), sizeof head);
    if (point) *point = head.pt;
    return !head.fNC;
}

void WINAPI DragFinish(HDROP drop) {
    GlobalFree(drop);
}
