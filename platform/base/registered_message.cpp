// RegisterWindowMessage and the other calls that name things by atom.
#include "atom_table.h"

#include <windows.h>

UINT WINAPI RegisterWindowMessage(LPCSTR name) {
    if (!name || !name[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ATOM atom = platform::atomAdd(name);
    if (!atom) SetLastError(ERROR_INVALID_PARAMETER);
    return atom;
}
