// INI files as a user or another program may have left them: every read the layer offers, over
// the section and key names the file itself holds, and one write that rewrites the file.
#include <windows.h>

#include "fuzz_fail.h"
#include "fuzz_file.h"

#include <string.h>
#include <vector>

namespace {

// Walks a zero-separated list ending in two zeros.
std::vector<std::string> names(const char* list) {
    std::vector<std::string> out;
    for (const char* p = list; *p; p += strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file("fuzz.ini");
    const char* path = file.write(data, size);
    static char buffer[4096];
    GetPrivateProfileSectionNames(buffer, sizeof buffer, path);
    for (const std::string& section : names(buffer)) {
        static char keys[4096];
        GetPrivateProfileString(section.c_str(), NULL, "", keys, sizeof keys, path);
        for (const std::string& key : names(keys)) {
            char value[64];
            GetPrivateProfileString(section.c_str(), key.c_str(), "d", value, sizeof value, path);
            GetPrivateProfileInt(section.c_str(), key.c_str(), 7, path);
        }
        char shortList[16]; // a list cut short
        GetPrivateProfileSection(section.c_str(), shortList, sizeof shortList, path);
    }
    WritePrivateProfileString("fuzz", "key", "value", path);
    char value[16];
    GetPrivateProfileString("fuzz", "key", "", value, sizeof value, path);
    if (strcmp(value, "value") != 0) VEK_FUZZ_FAIL(); // a write that does not read back
    return 0;
}
