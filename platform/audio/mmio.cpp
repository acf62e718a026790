// The multimedia file services for RIFF files: an unbuffered file handle with chunk descent,
// ascent and creation on top.
#include "live_handles.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>

namespace {

// No buffer sits between the calls and the file, so every read, write and seek goes straight to
// the file handle.
struct MmioFile {
    HANDLE file;
};

// Every open handle is registered here. A handle that was never opened, or was already closed, is
// not found.
platform::audio::LiveHandles<MmioFile> gFiles;

MmioFile* find(HMMIO handle) { return gFiles.find(handle); }

// The low 32 bits of the position as a LONG. A failure gives -1, and a position at or past 2 GiB
// comes out negative; callers treat any negative value as failure.
LONG tell(MmioFile* f) { return (LONG)SetFilePointer(f->file, 0, NULL, FILE_CURRENT); }

bool seekTo(MmioFile* f, DWORD offset) {
    return SetFilePointer(f->file, (LONG)offset, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

// A short count counts as failure, e.g. reading 8 bytes when 5 remain.
bool readExact(MmioFile* f, void* data, DWORD count) {
    DWORD done = 0;
    return ReadFile(f->file, data, count, &done, NULL) && done == count;
}

bool writeExact(MmioFile* f, const void* data, DWORD count) {
    DWORD done = 0;
    return WriteFile(f->file, data, count, &done, NULL) && done == count;
}

bool isContainer(FOURCC id) { return id == FOURCC_RIFF || id == FOURCC_LIST; }

} // namespace

HMMIO WINAPI mmioOpen(LPSTR path, LPMMIOINFO info, DWORD flags) {
    // Cleared first, so a successful open leaves wErrorRet at 0.
    if (info) info->wErrorRet = 0;
    auto fail = [&](UINT error) -> HMMIO {
        if (info) info->wErrorRet = error;
        return NULL;
    };
    if (!path) return fail(MMIOERR_CANNOTOPEN);
    // MMIO_WRITE is tested before MMIO_READWRITE, so it decides when both are set.
    DWORD access = (flags & MMIO_WRITE) ? GENERIC_WRITE
                   : (flags & MMIO_READWRITE) ? GENERIC_READ | GENERIC_WRITE
                                              : GENERIC_READ;
    // With MMIO_CREATE an existing file is emptied. Otherwise the file must already exist.
    DWORD creation = (flags & MMIO_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
    if (flags & MMIO_EXIST) {
        DWORD attributes = GetFileAttributes(path);
        // The existence test opens nothing. The (HMMIO)1 it returns is never registered, so every
        // other call given it answers an invalid handle.
        return attributes == INVALID_FILE_ATTRIBUTES ? fail(MMIOERR_FILENOTFOUND) : (HMMIO)1;
    }
    // Other openers may read the file but not write it.
    HANDLE file = CreateFile(path, access, FILE_SHARE_READ, NULL, creation, FILE_ATTRIBUTE_NORMAL, NULL);
    // GetLastError is read straight after CreateFile, before another call can change it.
    if (file == INVALID_HANDLE_VALUE)
        return fail(GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND
                        ? MMIOERR_FILENOTFOUND
                        : MMIOERR_CANNOTOPEN);
    // The handle is the address of the new record.
    HMMIO opened = gFiles.add<HMMIO>(new MmioFile{file});
    if (info) info->hmmio = opened;
    return opened;
}

MMRESULT WINAPI mmioClose(HMMIO handle, UINT flags) {
    // take removes the handle before the record is freed, so calls arriving after this point no
    // longer find it.
    MmioFile* f = gFiles.take(handle);
    if (!f) return MMSYSERR_INVALHANDLE;
    BOOL closed = CloseHandle(f->file);
    delete f;
    // The record is freed even when CloseHandle fails. Only the result differs.
    return closed ? MMSYSERR_NOERROR : MMIOERR_CANNOTCLOSE;
}

LONG WINAPI mmioRead(HMMIO handle, LPSTR buffer, LONG count) {
    MmioFile* f = find(handle);
    if (!f || !buffer || count < 0) return -1;
    DWORD done = 0;
    // Returns the bytes actually read, which may be fewer than count near the end and 0 at the
    // end.
    return ReadFile(f->file, buffer, (DWORD)count, &done, NULL) ? (LONG)done : -1;
}

LONG WINAPI mmioWrite(HMMIO handle, LPCSTR buffer, LONG count) {
    MmioFile* f = find(handle);
    if (!f || !buffer || count < 0) return -1;
    DWORD done = 0;
    return WriteFile(f->file, buffer, (DWORD)count, &done, NULL) ? (LONG)done : -1;
}

LONG WINAPI mmioSeek(HMMIO handle, LONG offset, int origin) {
    MmioFile* f = find(handle);
    // Origins 0, 1 and 2 equal FILE_BEGIN, FILE_CURRENT and FILE_END, so origin is passed through
    // unchanged.
    if (!f || origin < 0 || origin > 2) return -1;
    DWORD at = SetFilePointer(f->file, offset, NULL, (DWORD)origin);
    return at == INVALID_SET_FILE_POINTER ? -1 : (LONG)at;
}

MMRESULT WINAPI mmioDescend(HMMIO handle, LPMMCKINFO chunk, LPCMMCKINFO parent, UINT flags) {
    MmioFile* f = find(handle);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!chunk) return MMSYSERR_INVALPARAM;
    // Saved because *chunk is overwritten on a match.
    FOURCC wantId = chunk->ckid, wantType = chunk->fccType;
    // A parent's data ends at its offset plus its size; chunks are searched only inside it.
    DWORD end = parent ? parent->dwDataOffset + parent->cksize : 0xFFFFFFFF;
    for (;;) {
        LONG start = tell(f);
        // The 8-byte header must fit inside the parent. With a parent data offset of 12 and a size
        // of 100 the end is 112, so a chunk starting at 106 (106 + 8 = 114) is not searched.
        if (start < 0 || (DWORD)start + 8 > end) return MMIOERR_CHUNKNOTFOUND;
        DWORD head[2];
        if (!readExact(f, head, 8)) return MMIOERR_CHUNKNOTFOUND;
        // dwDataOffset points just past the header. For RIFF and LIST chunks the form type is the
        // first four data bytes.
        MMCKINFO found = {head[0], head[1], 0, (DWORD)start + 8, 0};
        if (isContainer(found.ckid) && !readExact(f, &found.fccType, 4)) return MMIOERR_CHUNKNOTFOUND;
        // Without a find flag, the chunk at the current position matches whatever it is.
        bool match = (flags & MMIO_FINDRIFF)   ? found.ckid == FOURCC_RIFF && found.fccType == wantType
                     : (flags & MMIO_FINDLIST) ? found.ckid == FOURCC_LIST && found.fccType == wantType
                     : (flags & MMIO_FINDCHUNK) ? found.ckid == wantId
                                                : true;
        // On a match the file is left after the header, and after the form type for a container,
        // so a further descend searches its subchunks.
        if (match) {
            *chunk = found;
            return MMSYSERR_NOERROR;
        }
        // Chunks are padded to an even size.
        DWORD next = found.dwDataOffset + found.cksize + (found.cksize & 1);
        // next < dwDataOffset catches a size that wraps past 32 bits. Data at 20 with size 7 gives
        // next 28 after one pad byte.
        if (next < found.dwDataOffset || next > end || !seekTo(f, next)) return MMIOERR_CHUNKNOTFOUND;
    }
}

MMRESULT WINAPI mmioAscend(HMMIO handle, LPMMCKINFO chunk, UINT flags) {
    MmioFile* f = find(handle);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!chunk) return MMSYSERR_INVALPARAM;
    // MMIO_DIRTY is set by mmioCreateChunk, so this branch handles chunks being written.
    if (chunk->dwFlags & MMIO_DIRTY) {
        // A chunk this handle created: its size is what was written since, set in its header.
        LONG at = tell(f);
        if (at < 0 || (DWORD)at < chunk->dwDataOffset) return MMIOERR_CANNOTSEEK;
        // The bytes written since the data began. For a RIFF or LIST chunk this includes its
        // four-byte form type.
        DWORD size = (DWORD)at - chunk->dwDataOffset;
        if (size != chunk->cksize) {
            // The size field sits four bytes before the data. After patching it the file returns
            // to the end of what was written.
            if (!seekTo(f, chunk->dwDataOffset - 4) || !writeExact(f, &size, 4) || !seekTo(f, (DWORD)at))
                return MMIOERR_CANNOTWRITE;
            chunk->cksize = size;
        }
        // An odd size gets one zero byte, the terminator of "", after it. Size 7 is padded to 8
        // bytes in the file while cksize stays 7.
        if ((size & 1) && !writeExact(f, "", 1)) return MMIOERR_CANNOTWRITE;
        chunk->dwFlags &= ~MMIO_DIRTY;
        return MMSYSERR_NOERROR;
    }
    // A chunk only read is left by seeking to its padded end, the start of its next sibling.
    DWORD next = chunk->dwDataOffset + chunk->cksize + (chunk->cksize & 1);
    return seekTo(f, next) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
}

MMRESULT WINAPI mmioCreateChunk(HMMIO handle, LPMMCKINFO chunk, UINT flags) {
    MmioFile* f = find(handle);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!chunk) return MMSYSERR_INVALPARAM;
    if (flags & MMIO_CREATERIFF) chunk->ckid = FOURCC_RIFF;
    // Tested after MMIO_CREATERIFF, so LIST wins when both flags are set.
    if (flags & MMIO_CREATELIST) chunk->ckid = FOURCC_LIST;
    LONG start = tell(f);
    if (start < 0) return MMIOERR_CANNOTSEEK;
    // The header carries the caller's cksize for now. mmioAscend writes the real size once the
    // data is in.
    DWORD head[3] = {chunk->ckid, chunk->cksize, chunk->fccType};
    bool container = isContainer(chunk->ckid);
    // A RIFF or LIST header is 12 bytes, with the form type written after ID and size.
    if (!writeExact(f, head, container ? 12 : 8)) return MMIOERR_CANNOTWRITE;
    chunk->dwDataOffset = (DWORD)start + 8;
    // Replaces all of dwFlags. This flag is what makes mmioAscend patch the size.
    chunk->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

FOURCC WINAPI mmioStringToFOURCC(LPCSTR text, UINT flags) {
    char c[4] = {' ', ' ', ' ', ' '};
    // Reading stops at four characters or at the terminator. Unused places stay spaces, so "ab"
    // becomes "ab  ".
    for (int i = 0; text && i < 4 && text[i]; ++i) c[i] = text[i];
    return mmioFOURCC(c[0], c[1], c[2], c[3]);
}
