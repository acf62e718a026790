// What the POP3 checker and the SMTP sender share: reading replies line by line within fixed
// bounds, the text encodings, and the few details of a server address.
#pragma once

#include "vekmail.h"

#include <functional>
#include <string>
#include <string_view>

namespace vek::mail {

// Longest reply or header line kept; the rest of a longer line is dropped, never overrun.
constexpr size_t kMaxLine = 4096;
// Bytes asked of the socket per read event.
constexpr int kReadChunk = 2048;
// The timer that watches for a server that stops answering.
constexpr UINT_PTR kTimeoutTimer = 1;

// Splits a byte stream into lines (line feed ends a line; a carriage return before it is removed).
class LineReader {
public:
    // Calls onLine for every complete line in order; onLine returns false to stop (the rest of
    // the bytes stays for the next call).
    void feed(const char* data, size_t size, const std::function<bool(std::string_view)>& onLine);
    void clear() {
        pending_.clear();
        line_.clear();
    }

private:
    std::string pending_; // bytes not yet handed out after a stop
    std::string line_;
};

// Base64 of the bytes (RFC 2045 alphabet, "=" padding); lineLength 0 gives one line without a
// line feed, otherwise every line, the last included, ends in a line feed.
std::string base64(std::string_view bytes, size_t lineLength);
// Uuencoded lines of the bytes, ending with the line holding a single backquote.
std::string uuencodeLines(std::string_view bytes);
// Quoted-printable (RFC 2045) of text whose lines end in line feeds; lines come out at most 76
// characters long, ending in line feeds.
std::string quotedPrintable(std::string_view text);
// An RFC 2047 encoded word for a header value that is not 7-bit.
std::string encodedWord(std::string_view text, const char* charset);
bool isSevenBit(std::string_view text);
bool hasLineLongerThan(std::string_view text, size_t length);
// "utf-8" when the bytes are valid UTF-8, else the Windows ANSI page "windows-1252".
const char* charsetOf(std::string_view text);
// The whole file through the layer's file calls; false if it cannot be read.
bool readFile(LPCSTR path, std::string& bytes);
// A copy on the heap (vekAlloc), null when memory runs out.
LPSTR heapCopy(std::string_view text);
bool hasLineBreak(LPCSTR text);

// Host text "name" or "name:port".
struct ServerAddress {
    std::string host;
    WORD port;
};
ServerAddress splitServer(LPCSTR text, WORD defaultPort);

} // namespace vek::mail
