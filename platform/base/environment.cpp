// The command line and the environment of this process.
#include "last_error.h"
#include "process_spawn.h"

#include <winbase.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

LPSTR WINAPI GetCommandLine(void) {
    // Built once from what the kernel recorded at start, quoted the Windows way.
    static std::string line = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        for (size_t start = 0; start < raw.size();) {
            size_t end = raw.find('\0', start);
            if (end == std::string::npos) end = raw.size();
            args.push_back(raw.substr(start, end - start));
            start = end + 1;
        }
        return platform::joinCommandLine(args);
    }();
    return line.data();
}

DWORD WINAPI GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size) {
    if (!name || !*name) return platform::fail(ERROR_INVALID_PARAMETER);
    const char* value = std::getenv(name);
    if (!value) return platform::fail(ERROR_ENVVAR_NOT_FOUND);
    size_t length = std::strlen(value);
    // Too small a buffer: the size needed, zero included.
    if (!buffer || length >= size) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    platform::setLastError(ERROR_SUCCESS); // an empty value returns 0 too
    return static_cast<DWORD>(length);
}

BOOL WINAPI SetEnvironmentVariable(LPCSTR name, LPCSTR value) {
    if (!name || !*name || std::strchr(name, '=')) return platform::fail(ERROR_INVALID_PARAMETER);
    int result = value ? setenv(name, value, 1) : unsetenv(name);
    return result == 0 ? TRUE : platform::failWithErrno();
}
