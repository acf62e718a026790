// Play-list files: text, one path per line. Only lines naming ".mp3" files are taken, so comments
// and the extended entries of other players pass by.
#include <cstring>
#include <string>

#include "playlist_internal.h"
#include "vekapi.h"

namespace {

constexpr size_t kMaxLine = 1022; // characters of one path line, without its line end
constexpr char kLineEnd[] = "\r\n";

// Collects the lines of a file and takes the ones that qualify. A line longer than kMaxLine is
// dropped whole rather than cut into pieces that might look like paths of their own.
class LineReader {
public:
    explicit LineReader(PVEK_PLAYLIST pl) : pl_(pl) {}

    void Feed(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                EndLine();
            } else if (line_.size() <= kMaxLine + 1) {
                line_ += data[i]; // one past the limit (for a CR) is enough to know it is too long
            }
        }
    }

private:
    void EndLine() {
        size_t length = line_.size();
        if (length > 0 && line_[length - 1] == '\r') --length;
        if (length <= kMaxLine && memchr(line_.data(), '\0', length) == nullptr &&
            vek::mp3::EndsWithNoCase(line_.data(), length, ".mp3"))
            vek::mp3::PlayListInsert(pl_, line_.data(), length, (int)pl_->pList->count);
        line_.clear();
    }

    PVEK_PLAYLIST pl_;
    std::string line_; // a last line without a line end is never taken
};

bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, NULL) && written == size;
}

bool WriteEntries(HANDLE file, PVEK_LIST list) {
    if (!list) return true;
    if (!vekListLock(list)) return false;
    bool ok = true;
    for (DWORD i = 0; ok && i < list->count; ++i) {
        const char* path = static_cast<const char*>(list->items[i]);
        ok = WriteAll(file, path, (DWORD)strlen(path)) && WriteAll(file, kLineEnd, 2);
    }
    vekListUnlock(list);
    return ok;
}

} // namespace

BOOL vekPlayListLoad(PVEK_PLAYLIST pPL, LPCSTR szPath) {
    if (!pPL || !szPath) return FALSE;
    HANDLE file = CreateFile(szPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    VEK_PLAYLIST loaded = *pPL;
    loaded.pList = vekListCreate();
    if (!loaded.pList) {
        CloseHandle(file);
        return FALSE;
    }
    LineReader reader(&loaded);
    char block[4096];
    DWORD read = 0;
    BOOL ok;
    while ((ok = ReadFile(file, block, sizeof(block), &read, NULL)) && read > 0)
        reader.Feed(block, read);
    CloseHandle(file);
    if (!ok) {
        vekListClose(loaded.pList); // a list read half-way would lose entries on the next save
        return FALSE;
    }
    vekListClose(pPL->pList);
    pPL->pList = loaded.pList;
    return TRUE;
}

BOOL vekPlayListSave(PVEK_PLAYLIST pPL, LPCSTR szPath) {
    if (!pPL || !szPath) return FALSE;
    // Written beside the old file and renamed over it, so a failed save loses nothing.
    std::string temporary = std::string(szPath) + ".tmp";
    HANDLE file = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    // Flushed before the rename, so the new name never points at data still in flight.
    bool ok = WriteEntries(file, pPL->pList) && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    if (ok) ok = MoveFileEx(temporary.c_str(), szPath, MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!ok) DeleteFile(temporary.c_str());
    return ok ? TRUE : FALSE;
}
