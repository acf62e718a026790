// Pieces of the skin-script parser shared by its files: reading statements from a character
// source, turning one statement into a line, and the comparisons every query uses.
#pragma once

#include "same_text.h"
#include "vekscript.h"

namespace vekscript {

// Characters one at a time: the next byte (0-255), or -1 once the source has ended.
struct Source {
    int (*next)(void* context);
    void* context;
};

// A script file opened for reading as text, read through a small buffer. As in text mode on the
// system the scripts come from, a Ctrl-Z byte ends the file.
class ScriptFile {
public:
    ScriptFile() = default;
    ~ScriptFile();
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    // False (with the system's last error set) when the file can't be opened.
    bool open(LPCSTR path);
    Source source() { return {&ScriptFile::next, this}; }

private:
    static int next(void* self);

    HANDLE file_ = INVALID_HANDLE_VALUE;
    BYTE buffer_[4096];
    DWORD length_ = 0;
    DWORD position_ = 0;
    bool ended_ = false;
};

// Skips to the next opening bracket and reads the statement's text into `text`, which holds
// VEK_SCRIPT_MAXSTATEMENT + 1 bytes. False when the source ended before a statement opened.
bool readStatement(const Source& source, char* text);

// Fills a zero-filled line from a statement's text. False when the statement is commented out and
// gives no line at all.
bool parseStatement(const char* text, PVEK_SCRIPT_LINE line);

// Frees a line's strings and arrays and the line itself.
void freeLine(PVEK_SCRIPT_LINE line);

// The theme's default text of that name, or null while no theme supplies defaults.
LPSTR themeDefault(LPCSTR name);

using vek::sameText;

} // namespace vekscript
