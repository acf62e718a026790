// JPEG pictures as a load reads them: libjpeg into a 24-bit DIB section, every error of the
// decoder ending the load with a failure.
#include "gif_internal.h"

#include "fuzz_fail.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file("fuzz.jpg");
    const char* path = file.write(data, size);
    HBITMAP bitmap = NULL;
    int reason = vekimage::loadJpegBitmap(path, &bitmap);
    if ((reason == 0) != (bitmap != NULL)) VEK_FUZZ_FAIL(); // a result that says the other thing
    if (bitmap) {
        BITMAP info;
        if (!GetObject(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
            VEK_FUZZ_FAIL();
        DeleteObject(bitmap);
    }
    return 0;
}
