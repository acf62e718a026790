// The Windows API subset the suite uses, implemented on Linux by libplatform.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winreg.h"
#include "winuser.h"
#include "wingdi.h"
#include "wincon.h"
