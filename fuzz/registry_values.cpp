// Values in the settings store as another program or an older build may have left them: written
// with any type and bytes, then read back through every call that reads values, with buffers too
// small, exact and large. The first byte picks the type, the second the name's length.
#include <windows.h>

#include "vekreg.h"
#include "fuzz_fail.h"

#include <filesystem>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Store {
    std::filesystem::path folder;
    Store() {
        folder = std::filesystem::temp_directory_path() / ("vekfuzz-reg-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        setenv("VEK2_HOME", folder.c_str(), 1);
    }
    ~Store() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Store store;
    if (size < 2) return 0;
    static const DWORD kTypes[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_EXPAND_SZ, REG_MULTI_SZ, REG_NONE};
    DWORD type = kTypes[data[0] % 6];
    size_t nameLength = data[1] % 32;
    data += 2;
    size -= 2;
    if (nameLength > size) nameLength = size;
    std::string name((const char*)data, nameLength);
    name.resize(strnlen(name.c_str(), name.size()));
    data += nameLength;
    size -= nameLength;

    PVEK_REGKEY key = vekRegOpen(VEK_REG_PRODUCT "\\Fuzz", HKEY_CURRENT_USER);
    if (!key) VEK_FUZZ_FAIL();
    if (RegSetValueEx(key->key, name.c_str(), 0, type, data, (DWORD)size) == ERROR_SUCCESS) {
        DWORD gotType = 0, gotSize = 0;
        if (RegQueryValueEx(key->key, name.c_str(), NULL, &gotType, NULL, &gotSize) != ERROR_SUCCESS)
            VEK_FUZZ_FAIL(); // a value just written that cannot be found
        std::vector<BYTE> exact(gotSize + 1);
        DWORD exactSize = gotSize;
        RegQueryValueEx(key->key, name.c_str(), NULL, &gotType, exact.data(), &exactSize);
        if (type == REG_BINARY && (exactSize != size || memcmp(exact.data(), data, size)))
            VEK_FUZZ_FAIL(); // bytes that do not come back as written
        BYTE small[3];
        DWORD smallSize = sizeof small;
        RegQueryValueEx(key->key, name.c_str(), NULL, &gotType, small, &smallSize);
        char text[64];
        vekRegGetValue(key, name.c_str(), text, sizeof text);
        for (DWORD i = 0; vekRegEnumValue(key, i, text, sizeof text) == ERROR_SUCCESS; i++) {
        }
        char valueName[16];
        DWORD valueNameSize = sizeof valueName, enumSize = sizeof text;
        RegEnumValue(key->key, 0, valueName, &valueNameSize, NULL, &gotType, (BYTE*)text, &enumSize);
        RegDeleteValue(key->key, name.c_str());
    }
    vekRegClose(key);
    return 0;
}
