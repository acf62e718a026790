// The framework library's exported interface: every program, plug-in and module includes this.
#pragma once

#include <windows.h>

#include "veklist.h"
#include "vekutil.h"
#include "vekreg.h"
#include "../gui/vekscript.h"
#include "../gui/vekgui.h"
#include "../gui/vekobj.h"
#include "../gui/vektheme.h"
#include "../net/veksock.h"
#include "../net/vekproxy.h"
#include "../net/vekmail.h"
#include "../net/vekdetect.h"
