// One statement into one line: the command word, then key/value pairs separated by spaces. A value
// begins right after "=" or not at all; a quoted value (either quote) may hold spaces and "=" and
// ends at the next quote of either kind.
#include "script_internal.h"

#include "vekutil.h"

#include <string.h>

namespace vekscript {
namespace {

struct Range {
    const char* begin;
    const char* end;
    bool empty() const { return begin == end; }
};

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

const char* skipSpaces(const char* p) {
    while (*p == ' ')
        p++;
    return p;
}

const char* wordEnd(const char* p, bool stopAtEquals) {
    while (*p && *p != ' ' && !(stopAtEquals && *p == '='))
        p++;
    return p;
}

LPSTR copyRange(Range range) {
    size_t length = (size_t)(range.end - range.begin);
    LPSTR copy = (LPSTR)vekAlloc((DWORD)length + 1);
    if (copy) memcpy(copy, range.begin, length);
    return copy;
}

// Reads the value after "=" at *p; an empty range means the key has none.
Range readValue(const char** p) {
    const char* c = *p;
    if (isQuote(*c)) {
        Range value = {c + 1, c + 1};
        while (*value.end && !isQuote(*value.end))
            value.end++;
        *p = *value.end ? value.end + 1 : value.end;
        return value;
    }
    Range value = {c, wordEnd(c, false)};
    *p = value.end;
    return value;
}

// Reads one key and its value, if any, starting at a non-space character.
void readPair(const char** p, Range* key, Range* value) {
    key->begin = *p;
    key->end = wordEnd(*p, true);
    *value = {key->end, key->end};
    *p = key->end;
    const char* next = skipSpaces(key->end);
    if (*next == '=') {
        *p = next + 1;
        *value = readValue(p);
    }
}

// Grows both arrays by one entry in step, so a value always sits beside its key. On failure the
// line keeps what it has and records why.
bool appendPair(PVEK_SCRIPT_LINE line, Range key, Range value) {
    DWORD slots = (DWORD)(line->keyCount + 1) * sizeof(LPSTR);
    LPSTR* keys = (LPSTR*)vekReAlloc(line->keys, slots);
    if (!keys) {
        line->status = VEK_SCRIPT_NOKEYMEM;
        return false;
    }
    line->keys = keys;
    LPSTR* values = (LPSTR*)vekReAlloc(line->values, slots);
    if (!values) {
        line->status = VEK_SCRIPT_NOVALMEM;
        return false;
    }
    line->values = values;
    LPSTR keyText = copyRange(key);
    if (!keyText) {
        line->status = VEK_SCRIPT_NOKEYMEM;
        return false;
    }
    LPSTR valueText = value.empty() ? NULL : copyRange(value);
    if (!value.empty() && !valueText) {
        vekFree(keyText);
        line->status = VEK_SCRIPT_NOVALMEM;
        return false;
    }
    keys[line->keyCount] = keyText;
    values[line->keyCount] = valueText;
    line->keyCount++;
    return true;
}

} // namespace

bool parseStatement(const char* text, PVEK_SCRIPT_LINE line) {
    const char* p = skipSpaces(text);
    // "[#...]" is how authors switch a statement off; a "#" further in is an ordinary character.
    if (*p == '#') return false;
    if (!*p) {
        line->status = VEK_SCRIPT_NOCMD;
        return true;
    }
    Range command = {p, wordEnd(p, false)};
    line->command = copyRange(command);
    if (!line->command) {
        // Out of memory before the first key: reported like a key array that couldn't grow.
        line->status = VEK_SCRIPT_NOKEYMEM;
        return true;
    }
    p = command.end;
    DWORD start = GetTickCount();
    while (vekInfi(&start, 0, "gScriptParseLine")) {
        p = skipSpaces(p);
        if (!*p) break;
        Range key, value;
        readPair(&p, &key, &value);
        if (!appendPair(line, key, value)) break;
    }
    return true;
}

void freeLine(PVEK_SCRIPT_LINE line) {
    if (!line) return;
    for (int i = 0; i < line->keyCount; i++) {
        vekFree(line->keys[i]);
        vekFree(line->values[i]);
    }
    vekFree(line->keys);
    vekFree(line->values);
    vekFree(line->command);
    vekFree(line);
}

} // namespace vekscript
