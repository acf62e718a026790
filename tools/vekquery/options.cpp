// The command line of vekquery and the address list file.
#include "vekquery.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Printed after every error message by fail, and printed alone to standard output for -h or
// --help.
const char kUsage[] =
    "usage: vekquery [-t TYPE] [-R] [-P] [--json] [-n N] [-f FILE] [-o FILE] [HOST[:PORT] ...]\n";

// Writes "vekquery: ", then the format with its single %s filled from what, then the usage line.
// It always returns false, so a caller can write "return fail(...)" in one step.
bool fail(const char* format, const char* what) {
    fprintf(stderr, "vekquery: ");
    fprintf(stderr, format, what);
    fprintf(stderr, "\n%s", kUsage);
    return false;
}

// A whole decimal number from min to max.
bool parseNumber(const char* text, long min, long max, long& out) {
    // Null or empty text is rejected before strtol runs.
    if (!text || !*text) return false;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // A non-zero *end rejects trailing text, so "80x" fails. A leading sign is refused even though
    // strtol accepts one, so "+5" and "-0" fail. With min 1 and max 65535, "65536" fails the range
    // test.
    if (*end || text[0] == '-' || text[0] == '+' || value < min || value > max) return false;
    out = value;
    return true;
}

bool isDottedAddress(const std::string& host) {
    int parts = 0;
    size_t at = 0;
    // The loop runs while at <= size, so a trailing dot leaves an empty final part that is checked
    // and rejected: "1.2.3.4." fails.
    while (at <= host.size()) {
        size_t dot = host.find('.', at);
        std::string part = host.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        long value;
        if (part.empty() || part.size() > 3 || !parseNumber(part.c_str(), 0, 255, value)) return false;
        parts++;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return parts == 4;
}

bool isHostName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    if (!((host[0] >= 'a' && host[0] <= 'z') || (host[0] >= 'A' && host[0] <= 'Z'))) return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.'))
            return false;
    return true;
}

bool readFile(const char* path, std::string& text) {
    HANDLE hFile = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    char buffer[4096];
    DWORD got = 0;
    bool ok = true;
    // ok is assigned inside the condition. The loop stops either when a read fails, which returns
    // false, or when a read succeeds with zero bytes, which is the end of the file. Every chunk
    // read before that is appended to text.
    while ((ok = ReadFile(hFile, buffer, sizeof buffer, &got, NULL)) && got > 0)
        text.append(buffer, got);
    CloseHandle(hFile);
    return ok;
}

bool addListFile(const char* path, Options& options) {
    std::string text;
    if (!readFile(path, text)) return fail("cannot read the address list %s", path);
    size_t at = 0;
    int lineNumber = 0;
    // Each line is one HOST[:PORT]. Trailing blanks, tabs and CR are removed, so CRLF files work,
    // leading blanks and tabs are removed too, and blank lines are skipped. The first bad line
    // stops the read with the file name and line number, but targets pushed before it stay in
    // options.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // If the last line has no newline, end equals the size and at becomes size + 1, which ends
        // the loop.
        at = end + 1;
        lineNumber++;
        while (!line.empty() && strchr(" \t\r", line.back())) line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line.erase(0, first);
        Target target;
        if (!parseTarget(line, target)) {
            std::string where = std::string(path) + " line " + std::to_string(lineNumber) + ": " + line;
            return fail("bad address in %s", where.c_str());
        }
        options.targets.push_back(target);
    }
    return true;
}

} // namespace

bool parseTarget(const std::string& text, Target& target) {
    // The host is everything before the first colon, or the whole text if there is none. A missing
    // port leaves wPort at 0. "host:" fails because the port text is empty, and "a:1:2" fails
    // because "1:2" has trailing text. The fields are filled even when the function returns false.
    target.text = text;
    size_t colon = text.find(':');
    target.host = text.substr(0, colon);
    target.wPort = 0;
    if (colon != std::string::npos) {
        long port;
        if (!parseNumber(text.c_str() + colon + 1, 1, 65535, port)) return false;
        target.wPort = (WORD)port;
    }
    return isDottedAddress(target.host) || isHostName(target.host);
}

bool parseOptions(int argc, char** argv, Options& options) {
    // Arguments are read left to right. An option that takes a value consumes the next argument
    // with i++. -f reads its file straight away, so targets from files and from the command line
    // keep their command-line order. A later -t or -o overrides an earlier one.
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long number;
        if (arg == "-t") {
            if (!value) return fail("%s needs a game type", "-t");
            if (!parseNumber(value, 1, 65535, number) || !gGameQueryTypeInfo((int)number, nullptr))
                return fail("unknown game type %s", value);
            options.nType = (int)number;
            i++;
        } else if (arg == "-n") {
            // Each running query holds a port of the socket layer's range of 1000.
            if (!value || !parseNumber(value, 1, 512, number))
                return fail("-n needs a count from 1 to 512, not %s", value ? value : "nothing");
            options.nParallel = (int)number;
            i++;
        } else if (arg == "-f") {
            if (!value) return fail("%s needs a file", "-f");
            if (!addListFile(value, options)) return false;
            i++;
        } else if (arg == "-o") {
            if (!value) return fail("%s needs a file", "-o");
            options.output = value;
            i++;
        } else if (arg == "-R") {
            options.bRules = true;
        } else if (arg == "-P") {
            options.bPlayers = true;
        } else if (arg == "--json") {
            options.bJson = true;
        } else if (arg == "-h" || arg == "--help") {
            fputs(kUsage, stdout);
            exit(0);
        } else if (!arg.empty() && arg[0] == '-') {
            return fail("unknown option %s", arg.c_str());
        } else {
            Target target;
            if (!parseTarget(arg, target)) return fail("bad address %s", arg.c_str());
            options.targets.push_back(target);
        }
    }
    // These checks run after the loop, so -o may come before -t. A type above 10000 counts as a
    // master and needs -o: "-t 10001 host" alone fails. Any other type refuses -o.
    bool master = options.nType > 10000;
    if (master && options.output.empty())
        return fail("a master query (type %s) needs -o FILE for the addresses",
                    std::to_string(options.nType).c_str());
    if (!master && !options.output.empty())
        return fail("-o is for master queries (type 10001 and up), not type %s",
                    std::to_string(options.nType).c_str());
    if (options.targets.empty()) return fail("%s", "no server given");
    return true;
}
