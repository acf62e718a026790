// Multimedia timer subset.
#pragma once

#include "windef.h"

VEK_BEGIN_DECLS

// Milliseconds on the same clock as GetTickCount.
DWORD WINAPI timeGetTime(void);

VEK_END_DECLS
