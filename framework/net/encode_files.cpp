// The encoders the SMTP sender uses for attachments: a file's bytes as Base64 or uuencoded text.
// Both work in memory, so that any number of them may run at once in any folder.
#include "mail_internal.h"

using namespace vek::mail;

namespace {

constexpr size_t kBase64Line = 60;

} // namespace

LPSTR vekEncodeBase64(LPCSTR szPath) {
    std::string bytes;
    if (!readFile(szPath, bytes)) return NULL;
    return heapCopy(base64(bytes, kBase64Line));
}

LPSTR vekEncodeUUEncode(LPCSTR szPath) {
    std::string bytes;
    if (!readFile(szPath, bytes)) return NULL;
    return heapCopy(uuencodeLines(bytes));
}
