// The JPEG load thread: libjpeg decodes the file straight into a 24-bit DIB section, so no
// temporary file is written and two loads at once cannot meet. The record keeps the thread's
// handle so that cleaning it waits for the thread instead of freeing what it writes into.
#include "gif_internal.h"

#include "vekutil.h"

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace vekimage {
namespace {

// A picture with more pixels than this is refused before its bitmap is made.
constexpr uint64_t kMaxJpegPixels = 64ull << 20;

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf back;
};

void leaveDecoder(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    vekDebug("JPEG: %s\n", text);
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

void keepQuiet(j_common_ptr, int) {}

// Adobe writes CMYK inverted; the colour is the ink left out.
void cmykToBgr(const uint8_t* in, uint8_t* out, JDIMENSION width) {
    for (JDIMENSION i = 0; i < width; ++i, in += 4, out += 3) {
        const unsigned k = in[3];
        out[0] = uint8_t(in[2] * k / 255);
        out[1] = uint8_t(in[1] * k / 255);
        out[2] = uint8_t(in[0] * k / 255);
    }
}

struct Load {
    PVEK_JPG record;
    HWND owner;
    LPSTR path; // the thread's own copy
};

// Decodes into *bitmap; the message's reason code on failure, 0 on success. No C++ object with a
// destructor lives in this frame, since a decoder error leaves it by longjmp.
int decodeJpeg(const std::vector<uint8_t>& bytes, HBITMAP* bitmap) {
    jpeg_decompress_struct info;
    JpegError error;
    uint8_t* volatile scratch = nullptr;
    HBITMAP volatile made = nullptr;
    volatile int reason = VEKJPG_E_DECODE;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = leaveDecoder;
    error.manager.emit_message = keepQuiet;
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        std::free(scratch);
        if (made)
            DeleteObject(made);
        return reason;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<uint8_t*>(bytes.data()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // Judged by its header: starting a progressive picture already takes memory for all of it.
    jpeg_calc_output_dimensions(&info);
    if (uint64_t(info.output_width) * info.output_height > kMaxJpegPixels) {
        reason = VEKJPG_E_BITMAP;
        std::longjmp(error.back, 1);
    }
    jpeg_start_decompress(&info);
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = LONG(info.output_width);
    header.bmiHeader.biHeight = -LONG(info.output_height); // top-down
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 24;
    header.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    made = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!made || !bits) {
        reason = VEKJPG_E_BITMAP;
        std::longjmp(error.back, 1);
    }
    if (cmyk) {
        scratch = static_cast<uint8_t*>(std::malloc(size_t(info.output_width) * 4));
        if (!scratch) {
            reason = VEKJPG_E_BITMAP;
            std::longjmp(error.back, 1);
        }
    }
    const size_t stride = (size_t(info.output_width) * 3 + 3) & ~size_t{3};
    while (info.output_scanline < info.output_height) {
        uint8_t* row = static_cast<uint8_t*>(bits) + stride * info.output_scanline;
        JSAMPROW target = cmyk ? scratch : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk)
            cmykToBgr(scratch, row, info.output_width);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(scratch);
    *bitmap = made;
    return 0;
}

} // namespace

int loadJpegBitmap(LPCSTR path, HBITMAP* bitmap) {
    *bitmap = nullptr;
    std::vector<uint8_t> bytes;
    switch (readWholeFile(path, bytes, kMaxFileBytes)) {
    case FileRead::CannotOpen: return VEKJPG_E_OPEN;
    case FileRead::Failed: return VEKJPG_E_DECODE;
    case FileRead::Ok: break;
    }
    return decodeJpeg(bytes, bitmap);
}

namespace {

DWORD WINAPI jpegLoadThread(LPVOID parameter) {
    Load* load = static_cast<Load*>(parameter);
    PVEK_JPG jpg = load->record;
    InterlockedExchange(&jpg->bLoaded, FALSE);
    HBITMAP bitmap = nullptr;
    const int reason = loadJpegBitmap(load->path, &bitmap);
    if (reason == 0) {
        jpg->hBitmap = bitmap;
        InterlockedExchange(&jpg->bLoaded, TRUE);
        PostMessage(load->owner, WM_VEKJPG_LOADED, 0, 0);
    } else {
        PostMessage(load->owner, WM_VEKJPG_FAILED, WPARAM(reason), (LPARAM)jpg);
    }
    vekFree(load->path);
    vekFree(load);
    return DWORD(reason);
}

} // namespace
} // namespace vekimage

using namespace vekimage;

BOOL vekJPGLoadAsync(LPCSTR szPath, HWND hOwner, PVEK_JPG pJpg, int nPriority) {
    if (!pJpg)
        return FALSE;
    vekJPGClean(pJpg);
    pJpg->szPath = vekStrDup(szPath ? szPath : "");
    pJpg->hOwner = hOwner;
    auto* load = static_cast<Load*>(vekAlloc(sizeof(Load)));
    if (!load)
        return FALSE;
    load->record = pJpg;
    load->owner = hOwner;
    load->path = vekStrDup(pJpg->szPath);
    HANDLE thread = CreateThread(nullptr, 0, jpegLoadThread, load, CREATE_SUSPENDED,
                                 &pJpg->dwThreadID);
    if (!thread) {
        vekFree(load->path);
        vekFree(load);
        return FALSE;
    }
    SetThreadPriority(thread, nPriority);
    pJpg->hThread = thread;
    ResumeThread(thread);
    return TRUE;
}

BOOL vekJPGClean(PVEK_JPG pJpg) {
    if (!pJpg)
        return FALSE;
    if (pJpg->hThread) {
        // The thread writes its bitmap into the record, so the record outlives it. A decode
        // cannot be interrupted, but it is short; the watchdog guards the wait all the same.
        DWORD start = GetTickCount();
        while (WaitForSingleObject(pJpg->hThread, 100) == WAIT_TIMEOUT) {
            vekIdle();
            if (!vekInfi(&start, 0, "vekJPGClean"))
                break;
        }
        DWORD code = 0;
        GetExitCodeThread(pJpg->hThread, &code);
        if (code == STILL_ACTIVE)
            TerminateThread(pJpg->hThread, 0);
        CloseHandle(pJpg->hThread);
    }
    if (pJpg->hBitmap)
        DeleteObject(pJpg->hBitmap);
    vekFree(pJpg->szPath);
    std::memset(pJpg, 0, sizeof *pJpg);
    return TRUE;
}
