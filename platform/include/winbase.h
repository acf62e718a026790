#pragma once

#include "windef.h"

// INI-file calls live in their own header, kept by the same hands as the registry.
#include "win/profile.h"
