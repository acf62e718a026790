// Parsed scripts: the process-wide list that owns them, and the parse of one file into lines.
#include "script_internal.h"

#include "veklist.h"
#include "vekutil.h"

#include <string.h>

namespace {

PVEK_LIST gScripts = NULL;

// The list's clean-up: everything a script owns except its header, which the list frees.
void releaseScript(LPVOID record) {
    PVEK_SCRIPT script = (PVEK_SCRIPT)record;
    for (int i = 0; i < script->count; i++)
        vekscript::freeLine(script->lines[i]);
    vekFree(script->lines);
    vekFree(script->name);
}

// Appends a line; on failure the line is freed and the statement is lost.
void appendLine(PVEK_SCRIPT script, PVEK_SCRIPT_LINE line) {
    DWORD size = (DWORD)(script->count + 1) * sizeof(PVEK_SCRIPT_LINE);
    PVEK_SCRIPT_LINE* lines = (PVEK_SCRIPT_LINE*)vekReAlloc(script->lines, size);
    if (!lines) {
        vekscript::freeLine(line);
        return;
    }
    script->lines = lines;
    lines[script->count++] = line;
}

void appendStatusLine(PVEK_SCRIPT script, int status) {
    PVEK_SCRIPT_LINE line = (PVEK_SCRIPT_LINE)vekAlloc(sizeof(VEK_SCRIPT_LINE));
    if (!line) return;
    line->status = status;
    appendLine(script, line);
}

void readLines(PVEK_SCRIPT script, const vekscript::Source& source) {
    LPSTR text = (LPSTR)vekAlloc(VEK_SCRIPT_MAXSTATEMENT + 1);
    if (!text) {
        // Without room for a statement nothing can be read; the one line says why.
        appendStatusLine(script, VEK_SCRIPT_NOKEYMEM);
        return;
    }
    while (vekscript::readStatement(source, text)) {
        PVEK_SCRIPT_LINE line = (PVEK_SCRIPT_LINE)vekAlloc(sizeof(VEK_SCRIPT_LINE));
        if (!line) continue;
        if (vekscript::parseStatement(text, line))
            appendLine(script, line);
        else
            vekscript::freeLine(line);
    }
    vekFree(text);
}

} // namespace

BOOL vekScriptInit(void) {
    if (gScripts) return TRUE;
    gScripts = vekListCreate();
    if (!gScripts) return FALSE;
    vekListSetCleanup(gScripts, releaseScript);
    return TRUE;
}

void vekScriptCleanup(void) {
    gScripts = vekListClose(gScripts);
}

PVEK_SCRIPT vekScriptParse(LPCSTR szFile) {
    if (!gScripts || !szFile) return NULL;
    PVEK_SCRIPT script = (PVEK_SCRIPT)vekListAlloc(gScripts, sizeof(VEK_SCRIPT));
    if (!script) return NULL;
    script->name = vekStrDup(szFile);

    // A name too long for a theme path can only be meant as it stands.
    char path[MAX_PATH];
    LPCSTR tried = szFile;
    if (strlen(szFile) < sizeof path) {
        strcpy(path, szFile);
        vekGUIGetValidDir(path);
        tried = path;
    }
    vekscript::ScriptFile file;
    if (!file.open(tried)) {
        vekError("VEKSCRIPT: Could not load %s\n", tried);
        appendStatusLine(script, VEK_SCRIPT_NOFILE);
        return script;
    }
    readLines(script, file.source());
    return script;
}

PVEK_SCRIPT vekScriptFree(PVEK_SCRIPT pScript) {
    if (gScripts && pScript) vekListFree(gScripts, pScript);
    return NULL;
}
