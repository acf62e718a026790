// Operating-system version, computer name and user name.
#include "last_error.h"

#include <winbase.h>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <strings.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Copies a name out the way GetComputerName and GetUserName do: `size` is the buffer's size in,
// the characters written (GetUserName: with the zero) out.
BOOL copyName(const std::string& name, LPSTR buffer, LPDWORD size, bool countZero) {
    if (!size) return platform::fail(ERROR_INVALID_PARAMETER);
    if (!buffer || name.size() + 1 > *size) {
        *size = static_cast<DWORD>(name.size() + 1);
        return platform::fail(countZero ? ERROR_INSUFFICIENT_BUFFER : ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size() + (countZero ? 1 : 0));
    return TRUE;
}

// The Windows versions a user may have the layer report (VEK2_WINDOWS), for programs that treat
// the families differently; Windows XP, of the NT family, by default.
struct WindowsVersion {
    const char* name;
    DWORD major, minor, build, platform;
    bool extended; // knows the extended record (Windows 2000 and later)
};
const WindowsVersion kVersions[] = {
    {"xp", 5, 1, 2600, VER_PLATFORM_WIN32_NT, true},
    {"95", 4, 0, 950, VER_PLATFORM_WIN32_WINDOWS, false},
    {"98", 4, 10, 1998, VER_PLATFORM_WIN32_WINDOWS, false},
    {"me", 4, 90, 3000, VER_PLATFORM_WIN32_WINDOWS, false},
    {"nt4", 4, 0, 1381, VER_PLATFORM_WIN32_NT, false},
    {"2000", 5, 0, 2195, VER_PLATFORM_WIN32_NT, true},
};

const WindowsVersion& reportedVersion() {
    const char* setting = std::getenv("VEK2_WINDOWS");
    if (setting)
        for (const WindowsVersion& v : kVersions)
            if (strcasecmp(setting, v.name) == 0) return v;
    return kVersions[0];
}

} // namespace

BOOL WINAPI GetVersionEx(LPOSVERSIONINFO info) {
    if (!info) return platform::fail(ERROR_INVALID_PARAMETER);
    DWORD size = info->dwOSVersionInfoSize;
    const WindowsVersion& version = reportedVersion();
    bool extended = size == sizeof(OSVERSIONINFOEX) && version.extended;
    if (size != sizeof(OSVERSIONINFO) && !extended) return platform::fail(ERROR_INSUFFICIENT_BUFFER);
    std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    // The layer offers the Windows NT family of calls unless the user says otherwise; the kernel
    // release says which Linux.
    info->dwMajorVersion = version.major;
    info->dwMinorVersion = version.minor;
    info->dwBuildNumber = version.build;
    info->dwPlatformId = version.platform;
    struct utsname uts;
    if (uname(&uts) == 0) {
        std::string csd = std::string(uts.sysname) + " " + uts.release;
        std::strncpy(info->szCSDVersion, csd.c_str(), sizeof info->szCSDVersion - 1);
    }
    if (extended)
        reinterpret_cast<LPOSVERSIONINFOEX>(info)->wProductType = VER_NT_WORKSTATION;
    return TRUE;
}

BOOL WINAPI GetComputerName(LPSTR buffer, LPDWORD size) {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return platform::failWithErrno();
    return copyName(host, buffer, size, false);
}

BOOL WINAPI GetUserName(LPSTR buffer, LPDWORD size) {
    std::string name;
    if (struct passwd* pw = getpwuid(getuid())) name = pw->pw_name;
    if (name.empty())
        if (const char* user = std::getenv("USER")) name = user;
    if (name.empty()) return platform::fail(ERROR_NOT_FOUND);
    return copyName(name, buffer, size, true);
}
