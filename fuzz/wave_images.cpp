// RIFF WAVE sounds as PlaySound reads them: from a file, and from an image in memory whose size
// its own header gives.
#include "audio/wave_image.h"

#include "fuzz_fail.h"
#include "fuzz_file.h"

#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::audio;
    WaveSound sound;
    bool parsed = parseWaveImage(data, size, &sound);
    if (parsed && sound.format.size() < sizeof(WAVEFORMATEX)) VEK_FUZZ_FAIL(); // a short format block
    static FuzzFile file("fuzz.wav");
    WaveSound fromFile;
    if (loadWaveFile(file.write(data, size), &fromFile) != parsed || fromFile.data != sound.data) VEK_FUZZ_FAIL();
    // A memory image is read as far as its header says: only images that hold that much are given.
    if (size >= 8 && memcmp(data, "RIFF", 4) == 0) {
        uint32_t declared = data[4] | data[5] << 8 | data[6] << 16 | (uint32_t)data[7] << 24;
        WaveSound fromMemory;
        if ((size_t)declared + 8 <= size) parseWaveMemory(data, &fromMemory);
    }
    return 0;
}
