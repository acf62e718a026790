// Reading skin-script statements: text between statements is skipped, "#" there comments out the
// rest of its line, and a statement runs from "[" or "<" to the first "]" or ">".
#include "script_internal.h"

#include "vekutil.h"

namespace vekscript {
namespace {

// A comment swallows at most this many characters (its line break included); a longer line goes
// on as ordinary text between statements.
constexpr int kCommentMax = VEK_SCRIPT_MAXSTATEMENT;

bool opens(int c) {
    return c == '[' || c == '<';
}
bool closes(int c) {
    return c == ']' || c == '>';
}

// Consumes characters up to and including the next opening bracket.
bool skipToStatement(const Source& source) {
    DWORD start = GetTickCount();
    int commentLeft = 0;
    while (vekInfi(&start, 0, "gScriptReadLine")) {
        int c = source.next(source.context);
        if (c < 0) return false;
        if (commentLeft > 0) {
            commentLeft = c == '\n' ? 0 : commentLeft - 1;
            continue;
        }
        if (c == '#')
            commentLeft = kCommentMax;
        else if (opens(c))
            return true;
    }
    return false;
}

// Reads up to the closing bracket or the end of the source. Line breaks become spaces so that a
// statement may span lines; whatever lies beyond the length limit is dropped.
void readBody(const Source& source, char* text) {
    DWORD start = GetTickCount();
    int length = 0;
    while (vekInfi(&start, 0, "gScriptReadLine 2")) {
        int c = source.next(source.context);
        if (c < 0 || closes(c)) break;
        if (c == '\r' || c == '\n') c = ' ';
        if (length < VEK_SCRIPT_MAXSTATEMENT) text[length++] = (char)c;
    }
    text[length] = '\0';
}

} // namespace

bool readStatement(const Source& source, char* text) {
    text[0] = '\0';
    if (!skipToStatement(source)) return false;
    readBody(source, text);
    return true;
}

} // namespace vekscript
