// List files (a 4-byte size before each record) read back from whatever is on disk, walked, and
// saved again; the saved file must load into the same records.
#include "veklist.h"

#include "fuzz_fail.h"
#include "fuzz_file.h"

#include <string.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file("fuzz.lst");
    const char* path = file.write(data, size);
    PVEK_LIST list = vekListLoad(path);
    if (!list) return 0;
    int count = 0;
    while (vekListGetIndex(list, count))
        count++;
    if (vekListSave(list, path)) {
        PVEK_LIST again = vekListLoad(path);
        if (!again) VEK_FUZZ_FAIL(); // a saved list that does not load
        for (int i = 0; i < count; i++) {
            if (!vekListGetIndex(again, i)) VEK_FUZZ_FAIL();
        }
        vekListFreeAll(again);
        vekListClose(again);
    }
    vekListFreeAll(list);
    vekListClose(list);
    return 0;
}
