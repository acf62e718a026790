// What each SOCKS reply code means, for the owner's error report and the user's box.
#include "vekproxy.h"

namespace {

struct ReplyText {
    int nCode;
    LPCSTR szText;
};

// Version 5 codes 0-8, the catch-all 9, then the version 4 result codes.
constexpr ReplyText kReplyTexts[] = {
    {0, "No error"},
    {1, "General SOCKS Server failure"},
    {2, "Security Error, user not allowed to use this socks server"},
    {3, "Network Error, Network unreachable"},
    {4, "Host Error, Host unreachable"},
    {5, "Connection Error, Connection was refused by Destination"},
    {6, "TTL Expired"},
    {7, "Command not supported by SOCKS Server (SOCKS Server is not RFC Compliant)"},
    {8, "Address type not supported by SOCKS Server (Server is not RFC Compliant)"},
    {9, "Unknown Error"},
    {90, "No error, Access granted"},
    {91, "Access rejected by SOCKS4 Server"},
    {92, "Access rejected because server can't ident user"},
    {93, "Access rejected because client and server userid does not match"},
};

constexpr LPCSTR kUnknown = "Unknown Error";

} // namespace

LPCSTR vekProxyReplyText(int nCode) {
    for (const ReplyText& entry : kReplyTexts) {
        if (entry.nCode == nCode) return entry.szText;
    }
    return kUnknown;
}
