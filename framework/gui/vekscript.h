// Skin scripts: ".vek" files of bracketed statements, each a command word followed by key/value
// pairs. A parsed script is a flat array of lines that callers walk by index; every query names a
// line by its index. Command words and keys compare without case, values keep theirs. All strings
// belong to the script and are freed with it.
#pragma once

#include <windows.h>

// What became of one statement.
#define VEK_SCRIPT_OK 0       // parsed
#define VEK_SCRIPT_NOCMD 1    // the statement had no command word
#define VEK_SCRIPT_NOKEYMEM 2 // out of memory for the key array
#define VEK_SCRIPT_NOVALMEM 3 // out of memory for the value array
#define VEK_SCRIPT_NOFILE 4   // the file could not be opened (line 0 of an otherwise empty script)

// The longest statement kept; the rest of a longer one, up to its closing bracket, is dropped.
#define VEK_SCRIPT_MAXSTATEMENT 32767

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VEK_SCRIPT_LINE {
    LPSTR command; // the command word, or null for a statement without one
    int keyCount;  // entries in keys and values
    LPSTR* keys;   // key names, in statement order
    LPSTR* values; // parallel to keys; null for a key given without a value
    int status;    // VEK_SCRIPT_OK ... VEK_SCRIPT_NOFILE
} VEK_SCRIPT_LINE, *PVEK_SCRIPT_LINE;

typedef struct VEK_SCRIPT {
    LPSTR name;              // the file name as the caller gave it
    PVEK_SCRIPT_LINE* lines; // one entry per statement, in file order
    int count;               // entries in lines
} VEK_SCRIPT, *PVEK_SCRIPT;

// The process-wide list that holds every parsed script. Init returns 1, or 0 when the list can't
// be made; Cleanup frees every script still held and the list.
BOOL vekScriptInit(void);
void vekScriptCleanup(void);

// Parses a script found in the current theme, else in the "Default" theme, else under the name as
// given. Never null once vekScriptInit has run: a file that can't be opened is reported to the user
// and gives a script whose line 0 has status VEK_SCRIPT_NOFILE.
PVEK_SCRIPT vekScriptParse(LPCSTR szFile);
// Frees the script and everything in it; returns null for the caller to store back.
PVEK_SCRIPT vekScriptFree(PVEK_SCRIPT pScript);

// The value of the first szKey in line iLine. When the key is absent and szDefault is given, the
// theme's default of that name. Null for a key present without a value, and for a line without a
// command word.
LPSTR vekScriptGet(PVEK_SCRIPT pScript, LPCSTR szKey, int iLine, LPCSTR szDefault);
// The value as a decimal number (leading blanks, a sign, the leading digits; 0 without digits), or
// iFallback when vekScriptGet gives null.
int vekScriptGetInt(PVEK_SCRIPT pScript, LPCSTR szKey, int iLine, LPCSTR szDefault, int iFallback);
// The value as a colour from six hexadecimal digits RRGGBB, or crFallback when vekScriptGet gives
// null.
COLORREF vekScriptGetColor(PVEK_SCRIPT pScript, LPCSTR szKey, int iLine, LPCSTR szDefault,
                           COLORREF crFallback);
// The index of the first line with command szCommand whose szKey has the value szValue (all three
// compared without case), or -1.
int vekScriptFindCommand(PVEK_SCRIPT pScript, LPCSTR szCommand, LPCSTR szKey, LPCSTR szValue);
// Gives every szKey of line iLine a copy of szValue; returns 0.
int vekScriptChange(PVEK_SCRIPT pScript, LPCSTR szKey, int iLine, LPCSTR szValue);

// Theme directories. vekGUIWD sets the theme when szTheme is given (falling back to "Default" when
// its folder can't be used) and returns the theme directory, or with bNameOnly the theme's name.
// vekGUIGetValidDir replaces szFile (at least MAX_PATH bytes) with the path of that file in the
// current theme, else in the "Default" theme: 1 when found, 0 (szFile untouched) otherwise.
LPSTR vekGUIWD(LPCSTR szTheme, BOOL bNameOnly);
BOOL vekGUIGetValidDir(LPSTR szFile);

#ifdef __cplusplus
}
#endif
