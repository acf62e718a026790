// The profile calls: Windows' buffer and return-value rules on top of the INI document.
#include "last_error.h"
#include "profile_document.h"
#include "profile_file.h"
#include "text_out.h"

#include <winerror.h>
#include <win/profile.h>

#include <cstring>

namespace {

using namespace platform::profile;

using Names = std::vector<std::string>;

// Copies a string cut to the buffer; returns the characters copied.
DWORD copyString(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    auto length = static_cast<DWORD>(platform::copyTextOut(text, buffer, size));
    if (length < text.size()) platform::setLastError(ERROR_MORE_DATA);
    return length;
}

// Copies names as "a\0b\0\0". A list cut short still ends in two zeros and returns size - 2.
DWORD copyList(const Names& names, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string list;
    // An empty name ("[]") would end the list early; it cannot be asked for by name anyway.
    for (const std::string& name : names) {
        if (!name.empty()) list.append(name).push_back('\0');
    }
    // The count leaves out the final zero; an empty list is two zeros and counts nothing.
    DWORD count = static_cast<DWORD>(list.size());
    list.append(list.empty() ? 2 : 1, '\0');
    if (list.size() <= size) {
        std::memcpy(buffer, list.data(), list.size());
        return count;
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    platform::setLastError(ERROR_MORE_DATA);
    return size - 2;
}

Names keysOf(const Document& document, LPCSTR section) {
    Names keys;
    for (const auto& entry : document.entries(section))
        keys.push_back(entry.key);
    return keys;
}

std::string defaultText(LPCSTR text) {
    std::string value = text ? text : "";
    size_t end = value.find_last_not_of(' ');
    value.erase(end == std::string::npos ? 0 : end + 1);
    return value;
}

// A sign, then decimal digits (or hexadecimal ones after "0x") up to the first other character;
// a number too large for 32 bits stops at the largest one.
UINT parseNumber(const std::string& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    unsigned base = 10;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    uint64_t number = 0;
    for (; at < text.size(); ++at) {
        char c = text[at];
        unsigned digit = c >= '0' && c <= '9'   ? c - '0'
                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : 16;
        if (digit >= base) break;
        number = std::min<uint64_t>(number * base + digit, UINT32_MAX);
    }
    auto value = static_cast<UINT>(number);
    return negative ? 0u - value : value;
}

} // namespace

DWORD WINAPI GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                     LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    Document document;
    load(lpFileName, document); // a file that cannot be read has no sections
    if (!lpAppName) return copyList(document.sectionNames(), lpReturnedString, nSize);
    if (!lpKeyName) return copyList(keysOf(document, lpAppName), lpReturnedString, nSize);
    std::optional<std::string> value = document.value(lpAppName, lpKeyName);
    return copyString(value ? unquoted(*value) : defaultText(lpDefault), lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                 LPCSTR lpFileName) {
    Document document;
    if (!lpAppName || !lpKeyName || !load(lpFileName, document)) return nDefault;
    std::optional<std::string> value = document.value(lpAppName, lpKeyName);
    if (!value || unquoted(*value).empty()) return nDefault;
    return parseNumber(unquoted(*value));
}

BOOL WINAPI WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                      LPCSTR lpFileName) {
    // With nothing named, Windows flushes its cache; every write here is already on disk.
    if (!lpAppName && !lpKeyName && !lpString) return TRUE;
    if (!lpAppName || !isWritableSection(lpAppName)) return platform::fail(ERROR_INVALID_PARAMETER);
    if (lpKeyName && !isWritableKey(lpKeyName)) return platform::fail(ERROR_INVALID_PARAMETER);
    if (lpString && !isWritableValue(lpString)) return platform::fail(ERROR_INVALID_PARAMETER);
    return update(lpFileName, [&](Document& document) {
        if (!lpKeyName) return document.removeSection(lpAppName);
        if (!lpString) return document.removeKey(lpAppName, lpKeyName);
        return document.set(lpAppName, lpKeyName, lpString);
    });
}

DWORD WINAPI GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                      LPCSTR lpFileName) {
    Document document;
    Names lines;
    if (lpAppName && load(lpFileName, document)) {
        for (const auto& entry : document.entries(lpAppName))
            lines.push_back(entry.hasEquals ? entry.key + "=" + entry.value : entry.key);
    }
    return copyList(lines, lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
    Document document;
    load(lpFileName, document);
    return copyList(document.sectionNames(), lpszReturnBuffer, nSize);
}
