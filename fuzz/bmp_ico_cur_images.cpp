// Bitmap, icon and cursor files through LoadImage, the way a theme's pictures and cursors are
// loaded: the first byte picks the kind, the size asked for and the flags; the rest is the file.
#include <windows.h>

#include "fuzz_fail.h"
#include "fuzz_file.h"

#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file("fuzz.img");
    if (size < 1) return 0;
    static const UINT kTypes[] = {IMAGE_BITMAP, IMAGE_ICON, IMAGE_CURSOR};
    UINT type = kTypes[data[0] % 3];
    int edge = (data[0] >> 2) % 4 == 0 ? 0 : 16 << ((data[0] >> 2) % 3); // 0, 16, 32 or 64
    UINT flags = LR_LOADFROMFILE | (data[0] & 0x80 ? LR_CREATEDIBSECTION | LR_DEFAULTSIZE : 0);
    const char* path = file.write(data + 1, size - 1);
    HANDLE image = LoadImage(NULL, path, type, edge, edge, flags);
    if (!image) return 0;
    if (type == IMAGE_BITMAP) {
        BITMAP info;
        if (!GetObject(image, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight == 0)
            VEK_FUZZ_FAIL();
        DeleteObject(image);
    } else if (type == IMAGE_ICON) {
        DestroyIcon((HICON)image);
    } else {
        DestroyCursor((HCURSOR)image);
    }
    return 0;
}
