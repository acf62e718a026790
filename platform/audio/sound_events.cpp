// Looking up the sound file the user's registry ties to a sound-event name.
#include "sound_events.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace platform::audio {
namespace {

// Events known by another name than their registry key.
struct Alias {
    const char* name;
    const char* key;
};
constexpr Alias kAliases[] = {{"SystemDefault", ".Default"}};

const char* registryKeyOf(const char* event) {
    for (const Alias& alias : kAliases)
        if (strcasecmp(alias.name, event) == 0) return alias.key;
    return event;
}

// Replaces each %NAME% by the environment variable of that name; unknown names stay as written.
std::string expandEnvironment(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t open = text.find('%', at), close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) {
            out += text.substr(at);
            break;
        }
        const char* value = std::getenv(text.substr(open + 1, close - open - 1).c_str());
        out += text.substr(at, open - at);
        out += value ? std::string(value) : text.substr(open, close - open + 1);
        at = close + 1;
    }
    return out;
}

} // namespace

std::optional<std::string> soundEventFile(const char* event) {
    // The longest sound name PlaySound takes is 255 characters; an event name contains no path.
    if (!event || !*event || strlen(event) > 255 || strpbrk(event, "\\/")) return std::nullopt;
    std::string path = std::string("AppEvents\\Schemes\\Apps\\.Default\\") + registryKeyOf(event) + "\\.Current";
    HKEY key = NULL;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<std::string> file;
    if (RegQueryValueEx(key, NULL, NULL, &type, NULL, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size <= 4096) {
        std::vector<char> value(size + 1, 0);
        if (RegQueryValueEx(key, NULL, NULL, &type, (LPBYTE)value.data(), &size) == ERROR_SUCCESS) {
            file = type == REG_EXPAND_SZ ? expandEnvironment(value.data()) : std::string(value.data());
        }
    }
    RegCloseKey(key);
    return file;
}

} // namespace platform::audio
