// List files: each record as its 4-byte little-endian block size followed by its bytes, repeated to
// the end of the file, with nothing before, between or after the entries.
#include "veklist.h"

#include "listlock.h"
#include "vekutil.h"

#include <string>

namespace {

constexpr DWORD kWriteBuffer = 64 * 1024;
const char kOpenFailed[] = "Could not open file for writing: (%s)";
const char kWriteFailed[] = "Could not write file: (%s)";

void encodeSize(DWORD size, BYTE out[4]) {
    for (int i = 0; i < 4; i++)
        out[i] = (BYTE)(size >> (8 * i));
}

DWORD decodeSize(const BYTE in[4]) {
    return (DWORD)in[0] | (DWORD)in[1] << 8 | (DWORD)in[2] << 16 | (DWORD)in[3] << 24;
}

bool writeAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return size == 0 || (WriteFile(file, data, size, &written, NULL) && written == size);
}

// Collects small writes into few large ones; ok() turns false at the first failed write.
class FileWriter {
public:
    explicit FileWriter(HANDLE file) : file_(file) { buffer_.reserve(kWriteBuffer); }

    void put(const void* data, DWORD size) {
        if (buffer_.size() + size > kWriteBuffer)
            flush();
        if (size >= kWriteBuffer)
            ok_ = ok_ && writeAll(file_, data, size);
        else
            buffer_.append((const char*)data, size);
    }
    void putEntry(LPCVOID record) {
        DWORD size = vekSize(record);
        BYTE header[4];
        encodeSize(size, header);
        put(header, sizeof header);
        put(record, size);
    }
    bool flush() {
        ok_ = ok_ && writeAll(file_, buffer_.data(), (DWORD)buffer_.size());
        buffer_.clear();
        return ok_;
    }

private:
    HANDLE file_;
    std::string buffer_;
    bool ok_ = true;
};

bool writeRecords(HANDLE file, PVEK_LIST list) {
    FileWriter writer(file);
    for (DWORD i = 0; i < list->count; i++) {
        if (list->items[i])
            writer.putEntry(list->items[i]);
    }
    return writer.flush() && FlushFileBuffers(file);
}

// The whole of an existing file; a missing file is empty. False when it cannot be read.
bool readWhole(LPCSTR path, std::string& out) {
    out.clear();
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    char block[16 * 1024];
    DWORD got = 0;
    BOOL ok;
    while ((ok = ReadFile(file, block, sizeof block, &got, NULL)) && got > 0)
        out.append(block, got);
    CloseHandle(file);
    return ok != FALSE;
}

// Fails the save; the temporary file goes, the old file stays as it was.
BOOL abandonSave(HANDLE file, const std::string& temp, LPCSTR path) {
    DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    DeleteFile(temp.c_str());
    return vekErrorID(error, kWriteFailed, path);
}

// Writes a new file beside `path` with `write` and renames it over `path`, so that a failed write
// or a process killed while writing never costs the old file.
template <class Write> BOOL replaceFile(LPCSTR path, Write write) {
    std::string temp = std::string(path) + ".tmp";
    HANDLE file = CreateFile(temp.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return vekError(kOpenFailed, path);
    if (!write(file))
        return abandonSave(file, temp, path);
    if (!CloseHandle(file))
        return abandonSave(INVALID_HANDLE_VALUE, temp, path);
    if (!MoveFileEx(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING))
        return abandonSave(INVALID_HANDLE_VALUE, temp, path);
    return TRUE;
}

} // namespace

BOOL vekListSave(PVEK_LIST pList, LPCSTR szPath) {
    // A list that never held a record has no slot array: nothing to save, any old file stays.
    if (!pList || !pList->items || !szPath)
        return FALSE;
    if (pList->count == 0) {
        DeleteFile(szPath);
        return FALSE;
    }
    vek::ListLock lock(pList);
    if (!lock)
        return FALSE;
    return replaceFile(szPath, [pList](HANDLE file) { return writeRecords(file, pList); });
}

BOOL vekListAddToFile(LPCSTR szPath, LPCVOID pRecord) {
    if (!szPath || !pRecord)
        return FALSE;
    // The old file and the new entry go to a new file that is renamed over the old one: appending
    // in place would leave a torn entry behind a process killed while writing, and every entry
    // appended after it would then be lost to the next load.
    std::string old;
    if (!readWhole(szPath, old))
        return vekError(kOpenFailed, szPath);
    return replaceFile(szPath, [&old, pRecord](HANDLE file) {
        FileWriter writer(file);
        writer.put(old.data(), (DWORD)old.size());
        writer.putEntry(pRecord);
        return writer.flush() && FlushFileBuffers(file);
    });
}

PVEK_LIST vekListLoad(LPCSTR szPath) {
    PVEK_LIST list = vekListCreate();
    if (!list || !szPath)
        return list;
    // A missing file is an empty list, not an error.
    HANDLE file = CreateFile(szPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return list;
    DWORD remaining = GetFileSize(file, NULL);
    DWORD start = GetTickCount();
    while (vekInfi(&start, 0, "vekListLoad")) {
        BYTE header[4];
        DWORD got = 0;
        if (!ReadFile(file, header, sizeof header, &got, NULL) || got < sizeof header)
            break;
        remaining -= sizeof header;
        DWORD size = decodeSize(header);
        if (size == 0)
            continue; // an empty entry holds no record
        // An entry cut short by the end of the file, or too large to allocate, ends the load; the
        // records before it stay.
        if (size > remaining)
            break;
        LPVOID record = vekListAlloc(list, size);
        if (!record) {
            vekListFree(list, NULL); // the slot the failed add left behind
            break;
        }
        if (!ReadFile(file, record, size, &got, NULL) || got < size) {
            vekListFree(list, record);
            break;
        }
        remaining -= size;
    }
    CloseHandle(file);
    return list;
}
