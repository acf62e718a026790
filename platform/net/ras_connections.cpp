// "rasapi32.dll": dial-up connections are the links a dial-up user would have. A link counts while
// it is up and is point-to-point (ppp, a modem's tunnel), a mobile-broadband device (wwan), or the
// device of an active NetworkManager connection of type gsm, cdma or pppoe. Its handle is the
// interface index, so a handle of a link that has gone away is told apart.
#include <ras.h>
#include <winerror.h>

#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <map>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct Link {
    unsigned index;
    std::string entry;  // what the user would call the connection
    std::string type;   // RASDT_...
    std::string device; // the interface
};

// Active NetworkManager connections of a dial-up kind, by device: (connection name, type).
std::map<std::string, std::pair<std::string, std::string>> networkManagerDialups() {
    std::map<std::string, std::pair<std::string, std::string>> found;
    const char* tool = "/usr/bin/nmcli";
    if (access(tool, X_OK) != 0) return found;
    FILE* out = popen("/usr/bin/nmcli -t -f NAME,TYPE,DEVICE connection show --active 2>/dev/null",
                      "r");
    if (!out) return found;
    char line[1024];
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // Terse fields are separated by ':'; a ':' inside a name comes as "\:".
        std::vector<std::string> fields(1);
        for (size_t i = 0; i < text.size(); i++) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                fields.back() += text[++i];
            } else if (text[i] == ':') {
                fields.emplace_back();
            } else {
                fields.back() += text[i];
            }
        }
        if (fields.size() != 3) continue;
        const std::string& type = fields[1];
        if (type == "gsm" || type == "cdma" || type == "pppoe")
            found[fields[2]] = {fields[0], type == "pppoe" ? RASDT_PPPoE : RASDT_Modem};
    }
    pclose(out);
    return found;
}

std::vector<Link> dialupLinks() {
    std::vector<Link> links;
    struct ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return links;
    auto managed = networkManagerDialups();
    for (struct ifaddrs* i = all; i; i = i->ifa_next) {
        if (!i->ifa_name || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        std::string name = i->ifa_name;
        bool seen = false;
        for (const Link& l : links) seen = seen || l.device == name;
        if (seen) continue;
        auto nm = managed.find(name);
        bool dialup = (i->ifa_flags & IFF_POINTOPOINT) || name.rfind("wwan", 0) == 0 ||
                      nm != managed.end();
        if (!dialup) continue;
        Link link{if_nametoindex(name.c_str()), name, RASDT_Modem, name};
        if (nm != managed.end()) {
            link.entry = nm->second.first;
            link.type = nm->second.second;
        }
        if (link.index) links.push_back(link);
    }
    freeifaddrs(all);
    return links;
}

void copyText(char* target, size_t size, const std::string& text) {
    std::strncpy(target, text.c_str(), size - 1);
    target[size - 1] = '\0';
}

// The link's flags by index; false when it is gone.
bool linkFlags(unsigned index, short& flags) {
    char name[IF_NAMESIZE] = {};
    if (!if_indextoname(index, name)) return false;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    struct ifreq request = {};
    std::memcpy(request.ifr_name, name, sizeof request.ifr_name);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    close(fd);
    flags = request.ifr_flags;
    return ok;
}

} // namespace

DWORD APIENTRY RasEnumConnectionsA(LPRASCONNA lprasconn, LPDWORD lpcb, LPDWORD lpcConnections) {
    if (!lpcb || !lpcConnections) return ERROR_INVALID_PARAMETER;
    if (lprasconn && lprasconn->dwSize != sizeof(RASCONNA)) return ERROR_INVALID_SIZE;
    if (!lprasconn && *lpcb != 0) return ERROR_INVALID_PARAMETER;
    std::vector<Link> links = dialupLinks();
    DWORD needed = static_cast<DWORD>(links.size() * sizeof(RASCONNA));
    if (needed > *lpcb) {
        *lpcb = needed;
        *lpcConnections = static_cast<DWORD>(links.size());
        return ERROR_BUFFER_TOO_SMALL;
    }
    for (size_t i = 0; i < links.size(); i++) {
        RASCONNA& entry = lprasconn[i];
        std::memset(&entry, 0, sizeof entry);
        entry.dwSize = sizeof(RASCONNA);
        entry.hrasconn = reinterpret_cast<HRASCONN>(static_cast<uintptr_t>(links[i].index));
        copyText(entry.szEntryName, sizeof entry.szEntryName, links[i].entry);
        copyText(entry.szDeviceType, sizeof entry.szDeviceType, links[i].type);
        copyText(entry.szDeviceName, sizeof entry.szDeviceName, links[i].device);
    }
    *lpcb = needed;
    *lpcConnections = static_cast<DWORD>(links.size());
    return ERROR_SUCCESS;
}

DWORD APIENTRY RasGetConnectStatusA(HRASCONN hrasconn, LPRASCONNSTATUSA lprasconnstatus) {
    if (!lprasconnstatus) return ERROR_INVALID_PARAMETER;
    if (lprasconnstatus->dwSize != sizeof(RASCONNSTATUSA)) return ERROR_INVALID_SIZE;
    uintptr_t index = reinterpret_cast<uintptr_t>(hrasconn);
    for (const Link& link : dialupLinks()) {
        if (link.index != index) continue;
        short flags = 0;
        if (!linkFlags(link.index, flags)) break;
        std::memset(reinterpret_cast<char*>(lprasconnstatus) + sizeof(DWORD), 0,
                    sizeof(RASCONNSTATUSA) - sizeof(DWORD));
        // Up but without carrier: the link is still being brought up.
        lprasconnstatus->rasconnstate = (flags & IFF_RUNNING) ? RASCS_Connected : RASCS_ConnectDevice;
        copyText(lprasconnstatus->szDeviceType, sizeof lprasconnstatus->szDeviceType, link.type);
        copyText(lprasconnstatus->szDeviceName, sizeof lprasconnstatus->szDeviceName, link.device);
        return ERROR_SUCCESS;
    }
    return ERROR_INVALID_HANDLE;
}
