// Pieces the POP3 checker and the SMTP sender share.
#include "mail_internal.h"

#include "vekutil.h"

#include <stdlib.h>
#include <string.h>

namespace vek::mail {

void LineReader::feed(const char* data, size_t size,
                      const std::function<bool(std::string_view)>& onLine) {
    // pending_ holds the new bytes behind any left over from an earlier call that was stopped.
    pending_.append(data, size);
    size_t used = 0;
    while (used < pending_.size()) {
        char c = pending_[used++];
        if (c != '\n') {
            // Characters past kMaxLine are dropped, but the line still ends at the next line feed.
            if (line_.size() < kMaxLine) line_ += c;
            continue;
        }
        // Only one CR directly before the line feed is removed.
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        std::string line;
        // The swap leaves line_ empty for the next line.
        line.swap(line_);
        // used already counts this line feed, so a stopped line is not delivered again; only the
        // bytes after it stay.
        if (!onLine(line)) break;
    }
    pending_.erase(0, used);
}

LPSTR heapCopy(std::string_view text) {
    LPSTR copy = (LPSTR)vekAlloc((DWORD)text.size() + 1);
    if (copy) memcpy(copy, text.data(), text.size());
    return copy;
}

bool hasLineBreak(LPCSTR text) {
    return text && (strchr(text, '\r') || strchr(text, '\n'));
}

bool readFile(LPCSTR path, std::string& bytes) {
    if (!path) return false;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    // bytes is cleared only once the file has opened; after a read error it keeps what was read
    // and false is returned.
    bytes.clear();
    char chunk[65536];
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, NULL)) {
            ok = false;
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) break;
        bytes.append(chunk, got);
    }
    CloseHandle(file);
    return ok;
}

ServerAddress splitServer(LPCSTR text, WORD defaultPort) {
    ServerAddress address{text ? text : "", defaultPort};
    size_t colon = address.host.rfind(':');
    // rfind splits at the last colon; a trailing colon leaves the text whole with the default
    // port.
    if (colon == std::string::npos || colon + 1 == address.host.size()) return address;
    const char* digits = address.host.c_str() + colon + 1;
    char* end = NULL;
    unsigned long port = strtoul(digits, &end, 10);
    // Anything other than digits 1 to 65535 keeps the whole text as host with the default port:
    // "pop:995" gives host "pop" with port 995, while "pop:x" stays as it is.
    if (*end || port == 0 || port > 65535) return address;
    address.port = (WORD)port;
    address.host.erase(colon);
    return address;
}

} // namespace vek::mail
