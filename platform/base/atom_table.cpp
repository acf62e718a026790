// The process's table of registered names and their atoms.
#include "atom_table.h"

#include "wait.h"

#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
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
std::map<std::string, ATOM, NoCase>& byName() {
    static auto* table = new std::map<std::string, ATOM, NoCase>;
    return *table;
}
std::vector<std::string>& names() {
    static auto* list = new std::vector<std::string>;
    return *list;
}

bool usable(const char* name) {
    return name && name[0] && strnlen(name, kMaxNameLength + 1) <= kMaxNameLength;
}

} // namespace

ATOM atomAdd(const char* name) {
    if (!usable(name)) return 0;
    std::lock_guard<std::mutex> lock(gAtomMutex);
    auto found = byName().find(name);
    if (found != byName().end()) return found->second;
    if (names().size() >= kMaxAtoms) return 0;
    ATOM atom = static_cast<ATOM>(kFirstAtom + names().size());
    names().push_back(name);
    byName().emplace(name, atom);
    return atom;
}

ATOM atomFind(const char* name) {
    if (!usable(name)) return 0;
    std::lock_guard<std::mutex> lock(gAtomMutex);
    auto found = byName().find(name);
    return found == byName().end() ? 0 : found->second;
}

bool atomName(ATOM atom, std::string* name) {
    std::lock_guard<std::mutex> lock(gAtomMutex);
    if (atom < kFirstAtom || static_cast<size_t>(atom - kFirstAtom) >= names().size()) return false;
    *name = names()[atom - kFirstAtom];
    return true;
}

} // namespace platform
