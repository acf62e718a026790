// Pieces of the theme loader shared by its files.
#pragma once

#include "gui_internal.h"

namespace vektheme {

// Walks a parsed theme (or plug-in) script and adds its Define and Font statements; Notify
// defines record `owner` as their plug-in.
void addStatements(PVEK_SCRIPT script, PTHEME_DEFINE owner);
// Parses a script and adds its statements, from the current theme and then once more from the
// "Default" theme. With `warn`, a script that can't be opened is reported in a box.
void loadScriptBothThemes(LPCSTR file, PTHEME_DEFINE owner, bool warn);
// Loads the plug-in a define names (its script, module and entry points) and tells it so.
void loadPlugin(PTHEME_DEFINE define);

bool fontsCreate();
void fontsFree();
void iconsCreate();
void iconsFree();

} // namespace vektheme
