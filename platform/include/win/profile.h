// INI files ("private profiles"): text files of [sections] holding key=value lines. Section and
// key names compare without regard to case; values are trimmed, and one pair of surrounding quotes
// is removed on reading. A file name without a folder is taken from the current folder (the
// program folder). Writes rewrite the file in one step, creating it and the section as needed.
#pragma once

#include "../windef.h"

VEK_BEGIN_DECLS

// Copies the value (or lpDefault, trailing blanks removed, when the file, section or key is
// missing) into the buffer, cut to nSize - 1 characters; returns the characters copied. With a
// NULL section it lists the section names, with a NULL key the section's keys, each name followed
// by a zero and the list by another; a list cut short returns nSize - 2.
DWORD WINAPI GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                     LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// The value's leading decimal (or 0x hexadecimal) number, signed; nDefault when the key is
// missing or empty, 0 when the value does not start with a number.
UINT WINAPI GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                 LPCSTR lpFileName);
// Sets a key (creating file and section as needed); a NULL lpString deletes the key and a NULL
// lpKeyName the whole section. Names or values that would not read back as written (line
// breaks; a key holding '=' or starting with '[' or ';') are refused with
// ERROR_INVALID_PARAMETER.
BOOL WINAPI WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                      LPCSTR lpFileName);
// The section's "key=value" entries as a zero-separated list ending in two zeros.
DWORD WINAPI GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                      LPCSTR lpFileName);
// The section names as a zero-separated list ending in two zeros.
DWORD WINAPI GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);

VEK_END_DECLS
