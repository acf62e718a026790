// The image library: loads GIF pictures (every frame to an 8-bit DIB, animation played from the
// owner's paint cycle) and JPEG pictures (to a bitmap) on background threads that report to an
// owner window by posted messages, and draws bitmaps with one colour left out.
//
// The caller owns the records, zero-filled before first use, and reads them only after the
// library's messages have arrived.
#pragma once

#include <windows.h>

#include "veklist.h"

#define VEKIMAGE_API DECLSPEC_EXPORT

// Messages posted to the owner window of a GIF load.
#define WM_VEKGIF_CLOSE 1104 // to the load thread: stop at the next block
#define WM_VEKGIF_FAILED 1105 // wParam VEKGIF_E_*; the record holds no frames
#define WM_VEKGIF_FIRST 1106  // lParam the record: the first frame is ready
#define WM_VEKGIF_DONE 1107   // lParam the record: the whole file is loaded, animation set up
#define WM_VEKGIF_FRAME 1108  // lParam the record: another frame is ready

#define VEKGIF_E_OPEN 1   // the file cannot be opened
#define VEKGIF_E_FORMAT 2 // not a GIF, a broken header, colour table or block, or a read failure

// Messages posted to the owner window of a JPEG load.
#define WM_VEKJPG_LOADED 1098 // wParam 0, lParam 0
#define WM_VEKJPG_FAILED 1099 // wParam VEKJPG_E_*, lParam the record

#define VEKJPG_E_OPEN 1   // the file cannot be opened
#define VEKJPG_E_DECODE 2 // the decoder reported an error
#define VEKJPG_E_BITMAP 3 // the decoded picture cannot be made a bitmap

#ifdef __cplusplus
extern "C" {
#endif

// One frame of a GIF, kept in the record's frames list in file order.
typedef struct VEK_GIF_FRAME {
    int nLeft, nTop;        // offset on the logical screen
    int nWidth, nHeight;    // size, cut to the part that lies on the logical screen
    int nColors;            // entries of the frame's own colour table; 0 without one
    BOOL bInterlaced;       // rows were stored in four passes
    int nDisposal;          // what happens to the frame's area after it was shown (0 to 7)
    BOOL bUserInput;        // the file asks to wait for user input
    BOOL bTransparent;      // pixels of the transparent index are left out when drawn
    int nDelay;             // display time in hundredths of a second
    COLORREF crTransparent; // colour of the transparent index in the frame's table
    HBITMAP hBitmap;        // 8 bits per pixel, top-down, 256 colours; null when none could be made
} VEK_GIF_FRAME, *PVEK_GIF_FRAME;

typedef struct VEK_GIF {
    int nWidth, nHeight;     // logical screen
    int nGlobalColors;       // entries of the global colour table
    BOOL bGlobalTable;       // the file has a global colour table
    BOOL bBackgroundValid;   // crBackground comes from the global table
    COLORREF crBackground;   // background colour; black without a global table
    int nAspect;             // pixel aspect byte
    BOOL bLoopInfo;          // the picture animates (application extension or a second image)
    int nLoopCount;          // passes the file asks for; 0 means for ever
    PVEK_LIST pFrames;       // VEK_GIF_FRAME records
    int nCurrentFrame;       // index of the frame shown now
    int nFrameCount;         // frames, set when loading has finished
    int nPasses;             // completed passes over all frames
    int nLoopLimit;          // passes after which the animation ends; 0 never
    int nTimeLeft;           // ms the current frame stays due
    DWORD dwLastUpdate;      // multimedia time of the last update
    BOOL bFirstUpdate;       // the next update draws without advancing
    BOOL bFirstFrameReady;   // at least one frame is in the list
    volatile LONG bLoadFinished; // the load thread has ended (by itself or told to close)
    DWORD dwThreadID;        // load thread
    int nThrottlePause;      // ms the load thread rests after every nThrottlePixels pixels
    int nThrottlePixels;
    HWND hOwner;             // receives the load messages
    LPSTR szPath;            // owned copy of the file's path
    HANDLE hThread;          // load thread
    HANDLE hStop;            // set to make a resting load thread stop at once
    HBITMAP hRestore;        // what lay under the current frame, for "restore to previous"
} VEK_GIF, *PVEK_GIF;

typedef struct VEK_JPG {
    HBITMAP hBitmap;     // the loaded picture; deleted by vekJPGClean
    HWND hOwner;         // receives the load messages
    LPSTR szPath;        // owned copy of the file's path
    volatile LONG bLoaded;
    DWORD dwThreadID;    // load thread
    HANDLE hThread;      // load thread, kept so that a clean waits for it before freeing
} VEK_JPG, *PVEK_JPG;

// Starts loading a GIF on a new thread of the given priority; throttle values of 0 load at full
// speed. The record is cleaned first (stopping a load that runs in it). 1, or 0 when no thread.
VEKIMAGE_API BOOL vekGifLoadAsync(LPCSTR szPath, PVEK_GIF pGif, int nPriority, int nThrottlePause,
                                  int nThrottlePixels, HWND hOwner);
// Advances the animation by the time passed and draws the due frame at (x, y) plus its offset.
// 1 once the animation has completed its passes, else 0.
VEKIMAGE_API BOOL vekGifUpdate(HDC hdc, int x, int y, PVEK_GIF pGif);
// Repaints the whole picture as it looks at the current frame.
VEKIMAGE_API BOOL vekGifRedraw(HDC hdc, int x, int y, PVEK_GIF pGif);
// Stops a running load when bStop is set, frees every frame and zeroes the record.
VEKIMAGE_API BOOL vekGifClean(PVEK_GIF pGif, BOOL bStop);

// Starts loading a JPEG on a new thread of the given priority. 1, or 0 when no thread.
VEKIMAGE_API BOOL vekJPGLoadAsync(LPCSTR szPath, HWND hOwner, PVEK_JPG pJpg, int nPriority);
// Waits for a load still running in the record, deletes the bitmap and frees the path; nothing
// for a null record.
VEKIMAGE_API BOOL vekJPGClean(PVEK_JPG pJpg);

// Copies the source rectangle onto the destination except where the source is crTransparent.
VEKIMAGE_API BOOL vekTransparentBlt(HDC hdcDest, int x, int y, int nWidth, int nHeight,
                                    HDC hdcSrc, int xSrc, int ySrc, COLORREF crTransparent);

// Decodes a GIF held in memory and drops the result: the entry point a fuzzer drives. 0 when the
// whole file decoded, else a VEKGIF_E_* code; never crashes, never takes more than the limits.
VEKIMAGE_API int vekGifFuzzDecode(const BYTE* pData, size_t cbData);

#ifdef __cplusplus
}
#endif
