// Play-list files as another player may have left them: loaded, walked in every mode, saved and
// loaded again; the saved list must come back with the same entries.
#include "vekmp3.h"

#include "fuzz_fail.h"
#include "fuzz_file.h"

#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file("fuzz.m3u");
    static FuzzFile saved("saved.m3u");
    const char* path = file.write(data, size);
    VEK_PLAYLIST list = {};
    if (!vekPlayListLoad(&list, path)) {
        vekPlayListClose(&list);
        return 0;
    }
    for (int i = 0; i < 3; i++) {
        vekPlayListNext(&list);
        vekPlayListPrev(&list);
        vekPlayListCurrent(&list);
    }
    DWORD count = list.pList ? list.pList->count : 0;
    const char* again = saved.write(nullptr, 0);
    VEK_PLAYLIST reloaded = {};
    if (vekPlayListSave(&list, again)) {
        if (!vekPlayListLoad(&reloaded, again)) VEK_FUZZ_FAIL();
        DWORD back = reloaded.pList ? reloaded.pList->count : 0;
        if (back != count) VEK_FUZZ_FAIL(); // an entry lost or made up by the round trip
        for (DWORD i = 0; i < count; i++)
            if (strcmp((const char*)list.pList->items[i], (const char*)reloaded.pList->items[i]))
                VEK_FUZZ_FAIL();
    }
    vekPlayListShuffle(&list);
    vekPlayListNext(&list);
    vekPlayListLoop(&list);
    vekPlayListPrev(&list);
    vekPlayListClose(&reloaded);
    vekPlayListClose(&list);
    return 0;
}
