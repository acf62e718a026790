// Reading and changing parsed scripts. Lines are named by index; an index outside the script
// reads as a line without a command word rather than as memory that isn't there.
#include "script_internal.h"

#include "vekutil.h"

#include <limits.h>

namespace {

PVEK_SCRIPT_LINE lineAt(PVEK_SCRIPT script, int index) {
    if (!script || index < 0 || index >= script->count) return NULL;
    return script->lines[index];
}

// The slot of the first key of that name, or -1.
int findKey(PVEK_SCRIPT_LINE line, LPCSTR key) {
    for (int i = 0; key && i < line->keyCount; i++)
        if (vekscript::sameText(line->keys[i], key)) return i;
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Leading blanks, a sign and the leading decimal digits; numbers beyond the range of int stop at
// its limit.
int toInt(const char* text) {
    while (isBlank(*text))
        text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        value = value * 10 + (*text - '0');
        if (value > (long long)INT_MAX + 1) value = (long long)INT_MAX + 1;
    }
    if (negative) return (int)-value;
    return value > INT_MAX ? INT_MAX : (int)value;
}

} // namespace

LPSTR vekScriptGet(PVEK_SCRIPT pScript, LPCSTR szKey, int iLine, LPCSTR szDefault) {
    PVEK_SCRIPT_LINE line = lineAt(pScript, iLine);
    if (!line || !line->command) return NULL;
    int slot = findKey(line, szKey);
    if (slot >= 0) return line->values[slot];
    return szDefault ? vekscript::themeDefault(szDefault) : NULL;
}

int vekScriptGetInt(PVEK_SCRIPT pScript, LPCSTR szKey, int iLine, LPCSTR szDefault, int iFallback) {
    LPCSTR value = vekScriptGet(pScript, szKey, iLine, szDefault);
    return value ? toInt(value) : iFallback;
}

COLORREF vekScriptGetColor(PVEK_SCRIPT pScript, LPCSTR szKey, int iLine, LPCSTR szDefault,
                           COLORREF crFallback) {
    LPCSTR value = vekScriptGet(pScript, szKey, iLine, szDefault);
    return value ? vekHexToColorRef(value) : crFallback;
}

int vekScriptFindCommand(PVEK_SCRIPT pScript, LPCSTR szCommand, LPCSTR szKey, LPCSTR szValue) {
    if (!pScript || !szCommand || !szKey || !szValue) return -1;
    for (int i = 0; i < pScript->count; i++) {
        PVEK_SCRIPT_LINE line = pScript->lines[i];
        if (!line->command || !vekscript::sameText(line->command, szCommand)) continue;
        int slot = findKey(line, szKey);
        if (slot >= 0 && line->values[slot] && vekscript::sameText(line->values[slot], szValue))
            return i;
    }
    return -1;
}

int vekScriptChange(PVEK_SCRIPT pScript, LPCSTR szKey, int iLine, LPCSTR szValue) {
    PVEK_SCRIPT_LINE line = lineAt(pScript, iLine);
    if (!line || !line->command || !szKey) return 0;
    for (int i = 0; i < line->keyCount; i++) {
        if (!vekscript::sameText(line->keys[i], szKey)) continue;
        LPSTR copy = vekStrDup(szValue);
        if (szValue && !copy) continue; // out of memory: the old value stays rather than none
        vekFree(line->values[i]);
        line->values[i] = copy;
    }
    return 0;
}
