// Autostart entries for the Run key's values.
#include "autostart.h"

#include "process_spawn.h"
#include "registry_tree.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::registry {
namespace {

const char* const kRunPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kPrefix = "vek2-run-";

std::string autostartFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base = config && *config ? config : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.config";
    return base + "/autostart";
}

// Value names may hold any character; file names keep the safe ones and write the rest as %XX.
std::string fileNameFor(const std::string& valueName) {
    std::string name = kPrefix;
    for (unsigned char c : valueName) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
        if (safe) {
            name += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            name += hex;
        }
    }
    return name + ".desktop";
}

// One argument of an Exec line: quoted when it holds anything the desktop entry format treats
// specially, '%' doubled as field codes require.
std::string execArgument(const std::string& arg) {
    std::string out;
    bool quote = arg.empty();
    for (char c : arg) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            out += '\\';
            quote = true;
        }
        if (c == ' ' || c == '\t' || c == '\'' || c == '>' || c == '<' || c == '~' || c == '|' ||
            c == '&' || c == ';' || c == '*' || c == '?' || c == '#' || c == '(' || c == ')')
            quote = true;
        out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}

// Text values go into the entry on one line: line breaks would start new keys.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The entry for one value: the program as the layer would start it ("x.exe" is "x", backslashes
// are slashes), run from its own folder since the suite expects its folder as working directory.
// Empty when the command names no program.
std::string entryFor(const std::string& name, const std::string& command) {
    std::vector<std::string> args = splitCommandLine(command.c_str());
    if (args.empty()) return {};
    std::string program = findProgram(args[0]);
    if (program.empty()) {
        program = args[0];
        for (char& c : program)
            if (c == '\\') c = '/';
        if (program.size() > 4 && strcasecmp(program.c_str() + program.size() - 4, ".exe") == 0)
            program.resize(program.size() - 4);
    }
    std::string exec = execArgument(program);
    for (size_t i = 1; i < args.size(); ++i) exec += " " + execArgument(args[i]);
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + oneLine(name) + "\nExec=" +
                        oneLine(exec) + "\n";
    size_t slash = program.find_last_of('/');
    if (slash != std::string::npos && slash > 0) entry += "Path=" + oneLine(program.substr(0, slash)) + "\n";
    entry += "X-GNOME-Autostart-enabled=true\nNoDisplay=true\n";
    return entry;
}

// Written whole to a temporary file and renamed, so a session starting meanwhile never reads half.
bool writeWhole(const std::string& path, const std::string& content) {
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

// The Run key's string values, name to command line.
std::vector<std::pair<std::string, std::string>> runValues() {
    std::vector<std::pair<std::string, std::string>> values;
    HKEY key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD index = 0;; ++index) {
        char name[16384];
        DWORD nameLength = sizeof name, type = 0, size = 0;
        LONG rc = RegEnumValue(key, index, name, &nameLength, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) continue;
        if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
        std::string data(size, '\0');
        if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(data.data()),
                            &size) != ERROR_SUCCESS)
            continue;
        data.resize(std::min<size_t>(size, data.size()));
        while (!data.empty() && data.back() == '\0') data.pop_back();
        values.emplace_back(name, data);
    }
    RegCloseKey(key);
    return values;
}

} // namespace

bool isRunKey(sqlite3* db, int64_t key) {
    std::vector<std::string> parts;
    if (splitKeyPath(kRunPath, parts) != ERROR_SUCCESS) return false;
    std::optional<int64_t> run = findKey(db, kCurrentUserKey, parts);
    return run && *run == key;
}

void syncAutostart() {
    std::string folder = autostartFolder();
    std::set<std::string> wanted;
    auto values = runValues();
    if (!values.empty()) {
        std::string parent = folder.substr(0, folder.find_last_of('/'));
        mkdir(parent.c_str(), 0700);
        mkdir(folder.c_str(), 0700);
    }
    for (const auto& [name, command] : values) {
        std::string entry = entryFor(name, command);
        if (entry.empty()) continue;
        std::string file = fileNameFor(name);
        wanted.insert(file);
        writeWhole(folder + "/" + file, entry);
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (dirent* item = readdir(dir)) {
        std::string file = item->d_name;
        if (file.rfind(kPrefix, 0) == 0 && file.size() > 8 &&
            file.compare(file.size() - 8, 8, ".desktop") == 0 && !wanted.count(file))
            stale.push_back(file);
    }
    closedir(dir);
    for (const std::string& file : stale) unlink((folder + "/" + file).c_str());
}

} // namespace platform::registry
