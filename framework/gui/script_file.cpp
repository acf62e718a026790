// Script files, read a buffer at a time through the layer's file calls.
#include "script_internal.h"

namespace vekscript {

namespace {
// Feeds a script file's bytes to the parser one at a time: next refills the 4096-byte buffer
// whenever it runs dry and returns -1 on a read error, an empty read or a Ctrl-Z byte.
constexpr BYTE kEndOfText = 0x1A; // Ctrl-Z
}

ScriptFile::~ScriptFile() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool ScriptFile::open(LPCSTR path) {
    file_ = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    return file_ != INVALID_HANDLE_VALUE;
}

int ScriptFile::next(void* self) {
    ScriptFile* f = static_cast<ScriptFile*>(self);
    if (f->position_ == f->length_) {
        DWORD read = 0;
        if (f->ended_ || !ReadFile(f->file_, f->buffer_, sizeof f->buffer_, &read, NULL) || !read) {
            f->ended_ = true;
            return -1;
        }
        f->length_ = read;
        f->position_ = 0;
    }
    BYTE c = f->buffer_[f->position_++];
    if (c == kEndOfText) {
        f->ended_ = true;
        // Marking the buffer as used up sends later calls to the refill branch, where ended_
        // returns -1 without reading again.
        f->position_ = f->length_;
        return -1;
    }
    return c;
}

} // namespace vekscript
