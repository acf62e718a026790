// Reading an MP3 file through the layer's file calls.
#include "mp3_file.h"

namespace vek::mp3 {

InputFile::InputFile(LPCSTR path)
    : handle_(path ? CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL)
                   : INVALID_HANDLE_VALUE) {}

InputFile::~InputFile() {
    if (IsOpen()) CloseHandle(handle_);
}

DWORD InputFile::Size() const {
    if (!IsOpen()) return 0;
    DWORD size = GetFileSize(handle_, NULL);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

bool InputFile::ReadAt(DWORD offset, void* buffer, DWORD count, DWORD* read) {
    *read = 0;
    if (!IsOpen()) return false;
    // With the high half given, the low half counts as unsigned: offsets up to 4 GB work.
    LONG high = 0;
    SetLastError(NO_ERROR);
    if (SetFilePointer(handle_, (LONG)offset, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    return ReadFile(handle_, buffer, count, read, NULL) != FALSE;
}

} // namespace vek::mp3
