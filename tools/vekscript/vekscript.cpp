// vekscript: prints skin scripts as the framework parses them, one statement per line (index,
// status, command word, then each key as key=value or bare), so theme authors can see how their
// files are read. A value holding blanks is shown in double quotes.
#include "vekapi.h"

#include <stdio.h>
#include <string.h>

namespace {

void printValue(const char* value) {
    if (strchr(value, ' '))
        printf("=\"%s\"", value);
    else
        printf("=%s", value);
}

void printScript(PVEK_SCRIPT script) {
    for (int i = 0; i < script->count; i++) {
        PVEK_SCRIPT_LINE line = script->lines[i];
        printf("%d %d", i, line->status);
        if (line->command) printf(" %s", line->command);
        for (int k = 0; k < line->keyCount; k++) {
            printf(" %s", line->keys[k]);
            if (line->values[k]) printValue(line->values[k]);
        }
        printf("\n");
    }
}

// Looks the file up as the parser will, so that a missing file is reported here rather than in
// a message box.
bool readable(const char* name) {
    char path[MAX_PATH];
    if (strlen(name) < sizeof path) {
        strcpy(path, name);
        if (vekGUIGetValidDir(path)) return true;
    }
    HANDLE file = CreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: vekscript file.vek...\n"
                        "Prints each statement as: index status command key=value ...\n"
                        "A name not found as given is looked up in Themes/Default.\n");
        return 2;
    }
    if (!vekScriptInit()) {
        fprintf(stderr, "vekscript: out of memory\n");
        return 1;
    }
    int result = 0;
    for (int i = 1; i < argc; i++) {
        if (argc > 2) printf("%s# %s\n", i > 1 ? "\n" : "", argv[i]);
        if (!readable(argv[i])) {
            fprintf(stderr, "vekscript: cannot open %s\n", argv[i]);
            result = 1;
            continue;
        }
        PVEK_SCRIPT script = vekScriptParse(argv[i]);
        if (script) printScript(script);
        vekScriptFree(script);
    }
    vekScriptCleanup();
    return result;
}
