// The table of registered names and their atoms. Within a session (window_session.h) the numbers
// come from one file that every process shares, so that a message registered by name has the same
// number in each of them, as on Windows; a process that keeps to itself numbers its own.
#include "atom_table.h"

#include "window_session.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr ATOM kFirstAtom = 0xC000;
constexpr size_t kMaxAtoms = 0x10000 - kFirstAtom;
constexpr size_t kMaxNameLength = 255;

struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// Atoms live as long as the process; registering is rare, so one small lock keeps it simple.
std::mutex gAtomMutex;
struct Atoms {
    std::map<std::string, ATOM, NoCase> byName;
    std::map<ATOM, std::string> byAtom;
};
Atoms& atoms() {
    static auto* table = new Atoms;
    return *table;
}

void remember(const std::string& name, ATOM atom) {
    atoms().byName.emplace(name, atom);
    atoms().byAtom.emplace(atom, name);
}

bool usable(const char* name) {
    return name && name[0] && strnlen(name, kMaxNameLength + 1) <= kMaxNameLength;
}

// The shared file holds one name per line, the line number giving the atom; '\' and line breaks
// inside names are escaped.
std::string escaped(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out + '\n';
}

std::vector<std::string> readNames(int fd) {
    std::vector<std::string> names;
    std::string content;
    char chunk[4096];
    ssize_t n;
    lseek(fd, 0, SEEK_SET);
    while ((n = read(fd, chunk, sizeof chunk)) > 0) content.append(chunk, static_cast<size_t>(n));
    std::string name;
    for (size_t i = 0; i < content.size(); ++i) {
        char c = content[i];
        if (c == '\n') {
            names.push_back(name);
            name.clear();
        } else if (c == '\\' && i + 1 < content.size()) {
            char next = content[++i];
            name += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            name += c;
        }
    }
    return names; // a line cut short by a crash is ignored
}

// Loads every name of the shared file; with `add`, appends `add` when it is missing. Returns the
// atom of `add`, or 0. The file lock orders processes that register at the same moment.
ATOM syncShared(const char* add) {
    const std::string& folder = sessionFolder();
    int fd = ::open((folder + "/atoms").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    ATOM result = 0;
    if (flock(fd, add ? LOCK_EX : LOCK_SH) == 0) {
        std::vector<std::string> names = readNames(fd);
        for (size_t i = 0; i < names.size() && i < kMaxAtoms; ++i) {
            ATOM atom = static_cast<ATOM>(kFirstAtom + i);
            if (!atoms().byAtom.count(atom)) remember(names[i], atom);
            if (add && !result && strcasecmp(names[i].c_str(), add) == 0) result = atom;
        }
        if (add && !result && names.size() < kMaxAtoms) {
            std::string line = escaped(add);
            lseek(fd, 0, SEEK_END);
            if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
                result = static_cast<ATOM>(kFirstAtom + names.size());
                remember(add, result);
            }
        }
        flock(fd, LOCK_UN);
    }
    ::close(fd);
    return result;
}

bool shared() { return !sessionFolder().empty(); }

} // namespace

ATOM atomAdd(const char* name) {
    if (!usable(name)) return 0;
    std::lock_guard<std::mutex> lock(gAtomMutex);
    auto found = atoms().byName.find(name);
    if (found != atoms().byName.end()) return found->second;
    if (shared()) {
        if (ATOM atom = syncShared(name)) return atom;
        // The shared table cannot be read or written: number it here rather than fail, after
        // every number already known.
    }
    size_t next = atoms().byAtom.empty() ? kFirstAtom : atoms().byAtom.rbegin()->first + 1u;
    if (next >= kFirstAtom + kMaxAtoms) return 0;
    ATOM atom = static_cast<ATOM>(next);
    remember(name, atom);
    return atom;
}

ATOM atomFind(const char* name) {
    if (!usable(name)) return 0;
    std::lock_guard<std::mutex> lock(gAtomMutex);
    auto found = atoms().byName.find(name);
    if (found == atoms().byName.end() && shared()) {
        syncShared(nullptr);
        found = atoms().byName.find(name);
    }
    return found == atoms().byName.end() ? 0 : found->second;
}

bool atomName(ATOM atom, std::string* name) {
    std::lock_guard<std::mutex> lock(gAtomMutex);
    auto found = atoms().byAtom.find(atom);
    if (found == atoms().byAtom.end() && shared() && atom >= kFirstAtom) {
        syncShared(nullptr); // registered by another process of the session
        found = atoms().byAtom.find(atom);
    }
    if (found == atoms().byAtom.end()) return false;
    *name = found->second;
    return true;
}

} // namespace platform
