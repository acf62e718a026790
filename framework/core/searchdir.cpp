// Finding a file by name under a folder, depth first.
#include "same_text.h"
#include "vekutil.h"

#include <stdio.h>
#include <string.h>

namespace {

constexpr size_t kPath = 512;
// Each match is written here, so the returned pointer stays valid only until the next search
// overwrites it.
char gResult[kPath];

bool isDots(const char* name) { return !strcmp(name, ".") || !strcmp(name, ".."); }

// "<dir><name><tail>" with a separator after dir when it has none; false when it does not fit.
bool joinPath(char* out, LPCSTR dir, LPCSTR name, LPCSTR tail) {
    size_t length = strlen(dir);
    bool separated = length > 0 && (dir[length - 1] == '\\' || dir[length - 1] == '/');
    int n = snprintf(out, kPath, "%s%s%s%s", dir, separated ? "" : "/", name, tail);
    return n > 0 && (size_t)n < kPath;
}

// Depth first: a subfolder is searched completely when it is met, before later entries of this
// folder.
LPSTR search(LPCSTR dir, LPCSTR name, BOOL recurse) {
    char pattern[kPath];
    if (!joinPath(pattern, dir, "*", ""))
        return NULL;
    printf("Checking %s...\n", pattern);

    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile(pattern, &found);
    if (find == INVALID_HANDLE_VALUE)
        return NULL;
    LPSTR result = NULL;
    do {
        const char* entry = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // The path is built from the caller's spelling of the name, not the entry's.
            if (vek::sameText(entry, name) && joinPath(gResult, dir, name, ""))
                result = gResult;
        } else if (recurse && !isDots(entry)) {
            char subdir[kPath];
            // The trailing "/" keeps the next joinPath from adding another separator.
            if (joinPath(subdir, dir, entry, "/"))
                result = search(subdir, name, recurse);
        }
    } while (!result && FindNextFile(find, &found));
    // Closed on every return, including after a match found further down.
    FindClose(find);
    return result;
}

} // namespace

LPSTR vekSearchDir(LPCSTR szDir, LPCSTR szName, BOOL bRecurse) {
    if (!szDir || !szName)
        return NULL;
    return search(szDir, szName, bRecurse);
}
