// SHGetSpecialFolderPath: Windows' special folders as this desktop's places (the XDG user
// folders, the autostart folder, the data and configuration homes).
#include "ui/qt_app.h"

#include <shlobj.h>
#include <windows.h>

#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// An unset or empty HOME gives "/", so paths built on it stay absolute.
std::string home() {
    const char* h = getenv("HOME");
    return h && *h ? h : "/";
}

// Only an absolute value is used; an unset, empty or relative one gives "$HOME/" plus the
// fallback, as "$HOME/.config".
std::string xdgHome(const char* variable, const char* fallback) {
    const char* value = getenv(variable);
    return value && *value == '/' ? value : home() + "/" + fallback;
}

std::string standard(QStandardPaths::StandardLocation location) {
    platform::ensureQtApplication();
    // May come back empty when the toolkit knows no such place, which the caller treats as a
    // missing folder.
    return platform::ansiText(QStandardPaths::writableLocation(location));
}

// The folder for a CSIDL number, empty when this system has none.
std::string placeOf(int csidl) {
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return standard(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL:
        return standard(QStandardPaths::DocumentsLocation);
    case CSIDL_MYMUSIC:
        return standard(QStandardPaths::MusicLocation);
    case CSIDL_MYPICTURES:
        return standard(QStandardPaths::PicturesLocation);
    case CSIDL_MYVIDEO:
        return standard(QStandardPaths::MoviesLocation);
    case CSIDL_FONTS:
        return xdgHome("XDG_DATA_HOME", ".local/share") + "/fonts";
    case CSIDL_APPDATA:
        return xdgHome("XDG_CONFIG_HOME", ".config");
    case CSIDL_LOCAL_APPDATA:
        return xdgHome("XDG_DATA_HOME", ".local/share");
    case CSIDL_INTERNET_CACHE:
        return xdgHome("XDG_CACHE_HOME", ".cache");
    case CSIDL_STARTUP:
        return xdgHome("XDG_CONFIG_HOME", ".config") + "/autostart";
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU:
        return xdgHome("XDG_DATA_HOME", ".local/share") + "/applications";
    case CSIDL_TEMPLATES:
        return home() + "/Templates";
    case CSIDL_PROFILE:
        return home();
    // A fixed system path, the same for every user.
    case CSIDL_COMMON_APPDATA:
        return "/etc/xdg";
    default:
        return {};
    }
}

} // namespace

BOOL WINAPI SHGetSpecialFolderPath(HWND, LPSTR path, int csidl, BOOL create) {
    if (!path) return FALSE;
    // Cleared first, so every failure leaves an empty string.
    path[0] = '\0';
    // The create flag is stripped for the lookup but still honoured below, like `create`.
    std::string place = placeOf(csidl & ~CSIDL_FLAG_CREATE);
    // The path and its terminator must fit in MAX_PATH bytes, so a place of exactly MAX_PATH
    // characters is refused.
    if (place.empty() || place.size() >= MAX_PATH) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    bool exists = QDir(platform::toolkitText(place.c_str())).exists();
    if (!exists && (create || (csidl & CSIDL_FLAG_CREATE)))
        exists = QDir().mkpath(platform::toolkitText(place.c_str()));
    if (!exists) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The length was checked above, so this copy never truncates.
    snprintf(path, MAX_PATH, "%s", place.c_str());
    return TRUE;
}
