// Skin scripts as a theme author may write them: parsed, and every key of every statement read
// the ways the windows read them (text, number, colour), plus a search over the commands found.
#include "gui/vekscript.h"

#include "fuzz_fail.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file("fuzz.vek");
    static bool ready = vekScriptInit();
    if (!ready) VEK_FUZZ_FAIL();
    const char* path = file.write(data, size);
    PVEK_SCRIPT script = vekScriptParse(path);
    if (!script) VEK_FUZZ_FAIL(); // promised never to be null
    for (int line = 0; line < script->count; line++) {
        PVEK_SCRIPT_LINE statement = script->lines[line];
        if (!statement) continue;
        for (int k = 0; k < statement->keyCount; k++) {
            const char* key = statement->keys[k];
            if (!key) continue;
            vekScriptGet(script, key, line, NULL);
            vekScriptGetInt(script, key, line, NULL, -1);
            vekScriptGetColor(script, key, line, NULL, 0);
            if (statement->command && statement->values[k])
                vekScriptFindCommand(script, statement->command, key, statement->values[k]);
        }
        vekScriptGet(script, "missing", line, "Default");
        vekScriptChange(script, "x", line, "1");
    }
    vekScriptFree(script);
    return 0;
}
