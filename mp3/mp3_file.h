// Reading a file through the layer's file calls, so that paths resolve the way the suite expects.
#pragma once

#include <windows.h>

namespace vek::mp3 {

// A file open for reading, closed again when the object goes.
class InputFile {
public:
    explicit InputFile(LPCSTR path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD Size() const;
    // Reads up to `count` bytes from `offset`; *read says how many came. False on a read error.
    bool ReadAt(DWORD offset, void* buffer, DWORD count, DWORD* read);

private:
    HANDLE handle_;
};

} // namespace vek::mp3
