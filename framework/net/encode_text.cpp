// Text encodings for mail: Base64 and quoted-printable (RFC 2045), uuencode, RFC 2047 words.
#include "mail_internal.h"

namespace vek::mail {
namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHex[] = "0123456789ABCDEF";
// Each full line holds 45 bytes, which become 60 characters after the length character.
constexpr size_t kUuBytesPerLine = 45;
// softBreakFor keeps text to 75 columns, so a line with its soft-break "=" is at most 76
// characters.
constexpr size_t kQpLine = 76;

// A uuencoded character: 32 + the 6-bit value, with 0 written as a backquote so that no line
// ends in blanks that mail systems strip.
char uuChar(unsigned value) {
    value &= 0x3F;
    return value ? (char)(32 + value) : '`';
}

} // namespace

std::string base64(std::string_view bytes, size_t lineLength) {
    std::string out;
    // Output size estimate: four characters per three bytes, plus one line feed per line when
    // lines are wrapped.
    out.reserve(bytes.size() / 3 * 4 + 4 + (lineLength ? bytes.size() / lineLength + 2 : 0));
    size_t column = 0;
    auto put = [&](char c) {
        out += c;
        // With lineLength 0 the output is never wrapped.
        if (lineLength && ++column == lineLength) {
            out += '\n';
            column = 0;
        }
    };
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // n is the count of input bytes in this group, 1 to 3; missing bytes read as zero.
        size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        unsigned b0 = (unsigned char)bytes[i];
        unsigned b1 = n > 1 ? (unsigned char)bytes[i + 1] : 0;
        unsigned b2 = n > 2 ? (unsigned char)bytes[i + 2] : 0;
        unsigned group = (b0 << 16) | (b1 << 8) | b2;
        put(kBase64Alphabet[(group >> 18) & 0x3F]);
        put(kBase64Alphabet[(group >> 12) & 0x3F]);
        // Padding example: 4 input bytes give one full group, then one byte with n = 1, so the
        // output is four characters, two more, and "==".
        put(n > 1 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=');
        put(n > 2 ? kBase64Alphabet[group & 0x3F] : '=');
    }
    // A last line that filled up exactly already got its line feed from put; empty input gives an
    // empty string.
    if (lineLength && column) out += '\n';
    return out;
}

std::string uuencodeLines(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 3 * 4 + bytes.size() / kUuBytesPerLine * 2 + 4);
    for (size_t i = 0; i < bytes.size(); i += kUuBytesPerLine) {
        size_t count = bytes.size() - i < kUuBytesPerLine ? bytes.size() - i : kUuBytesPerLine;
        // The length character is 32 + count, so a full line of 45 bytes starts with character 77.
        out += uuChar((unsigned)count);
        // A trailing group of one or two bytes is padded with zeros and still yields four
        // characters; the length character tells the reader how many to keep.
        for (size_t j = 0; j < count; j += 3) {
            unsigned b0 = (unsigned char)bytes[i + j];
            unsigned b1 = j + 1 < count ? (unsigned char)bytes[i + j + 1] : 0;
            unsigned b2 = j + 2 < count ? (unsigned char)bytes[i + j + 2] : 0;
            out += uuChar(b0 >> 2);
            out += uuChar((b0 << 4) | (b1 >> 4));
            out += uuChar((b1 << 2) | (b2 >> 6));
            out += uuChar(b2);
        }
        out += '\n';
    }
    // The closing line has a length of zero, written as a backquote by uuChar.
    out += "`\n";
    return out;
}

std::string quotedPrintable(std::string_view text) {
    std::string out;
    size_t column = 0;
    auto softBreakFor = [&](size_t width) {
        // "=" at the end of a line is a soft break: the reader joins the lines again.
        if (column + width > kQpLine - 1) {
            out += "=\n";
            column = 0;
        }
    };
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        // A CR directly before an LF is dropped, so CR LF and LF both come out as a single line
        // feed.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        // The line ends if the next character is an LF, the next two are CR LF, or the text ends
        // here.
        bool lineEnds = i + 1 == text.size() || text[i + 1] == '\n' ||
                        (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n');
        // Blanks at a line's end would be stripped in transit; a dot or "From " at a line's start
        // upsets some servers and mailbox formats.
        bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnds);
        // Only at column 0: ".x" becomes "=2Ex" and "From " becomes "=46rom ".
        if (plain && column == 0 && (c == '.' || (c == 'F' && text.substr(i, 5) == "From ")))
            plain = false;
        if (plain) {
            softBreakFor(1);
            out += (char)c;
            column++;
        } else {
            // An escape needs three columns, and the break comes first so that "=XX" is never
            // split across lines.
            softBreakFor(3);
            out += '=';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
            column += 3;
        }
    }
    return out;
}

std::string encodedWord(std::string_view text, const char* charset) {
    // lineLength 0 keeps the encoded word on one line with no line feed.
    return std::string("=?") + charset + "?B?" + base64(text, 0) + "?=";
}

bool isSevenBit(std::string_view text) {
    for (char c : text)
        if ((unsigned char)c >= 0x80 || c == '\0') return false;
    return true;
}

bool hasLineLongerThan(std::string_view text, size_t length) {
    size_t column = 0;
    for (char c : text) {
        if (c == '\n') {
            column = 0;
        } else if (c != '\r' && ++column > length) {
            return true;
        }
    }
    return false;
}

const char* charsetOf(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = (unsigned char)text[i];
        // follow is the number of continuation bytes that the lead byte announces; 9 marks a byte
        // that cannot start a sequence.
        size_t follow = c < 0x80           ? 0
                        : (c >> 5) == 0x6  ? 1
                        : (c >> 4) == 0xE  ? 2
                        : (c >> 3) == 0x1E ? 3
                                           : 9;
        // A sequence cut short by the end of the text also falls back: a lone trailing 0xC3 has
        // follow 1 and i + 1 equal to the size.
        if (follow == 9 || (follow && i + follow >= text.size())) return "windows-1252";
        for (size_t k = 1; k <= follow; k++)
            if (((unsigned char)text[i + k] >> 6) != 0x2) return "windows-1252";
        i += follow + 1;
    }
    return "utf-8";
}

} // namespace vek::mail
