// Every skin-script test program runs in a sandbox: a fresh folder made the current directory
// before the first test (the theme code takes its base folder from it once), holding
// Themes/Default and a settings store of its own (VEK2_HOME), with the script list created and
// message boxes recorded instead of shown.
#pragma once

#include "vekscript.h"

#include <string>
#include <vector>

// The sandbox folder (the theme code's base folder).
const std::string& sandboxBase();

// Writes a file below the sandbox (folders made as needed); returns its full path.
std::string writeSandboxFile(const std::string& relativePath, const std::string& bytes);
void removeSandboxPath(const std::string& relativePath);

// Each line as "<status>:<command>|<key>=<value>|<key without value>|...".
std::vector<std::string> renderScript(PVEK_SCRIPT script);

// The message boxes shown since the last call, as "<title>|<text>"; the record is then cleared.
std::vector<std::string> takeMessageBoxes();
