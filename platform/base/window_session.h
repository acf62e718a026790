// The desktop session that processes of the suite share: they find each other's top-level windows,
// send them messages and agree on registered message numbers. A session is one user's processes
// with the same settings home ($VEK2_HOME, else the XDG configuration folder), or the same
// VEK2_SESSION name when that is set; VEK2_SESSION=none keeps a process to itself (the unit tests'
// default, so that tests running side by side never see each other's windows).
//
// It lives in a private runtime folder: one socket per process that has windows, named after its
// process id, and the table of registered names. Sockets work with or without a display, which is
// why the session does not ride on X11 properties.
#pragma once

#include <string>

namespace platform {

// The session's folder, made on first use; empty when the process keeps to itself or the folder
// cannot be made safely.
const std::string& sessionFolder();

// The user's runtime folder for the layer (sessions, the lock files of named objects): "vek2" in
// $XDG_RUNTIME_DIR when that is writable, else "vek2-<uid>" in the temporary folder ($TMPDIR, else
// /tmp). Made with mode 0700 when missing. Empty when it cannot be made or is not private (a link,
// another user's, or open to others, as a folder planted in a shared /tmp would be); standard
// error says why, once per folder.
std::string runtimeFolder();

} // namespace platform
