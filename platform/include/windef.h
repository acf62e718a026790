// Basic Windows types, as the documented API declares them, sized for 64-bit Linux:
// DWORD and LONG stay 32-bit, WPARAM/LPARAM/LRESULT and every handle are pointer-sized.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
// Under C++ the declarations get C linkage, so their names are not mangled and match the functions
// the library exports from C; in C the three macros expand to nothing.
#define VEK_EXTERN_C extern "C"
#define VEK_BEGIN_DECLS extern "C" {
#define VEK_END_DECLS }
#else
#define VEK_EXTERN_C
#define VEK_BEGIN_DECLS
#define VEK_END_DECLS
#endif

// Calling conventions mean nothing on x86-64 Linux; they stay so that declarations read as on Windows.
#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV
#define __stdcall
#define __cdecl
#if defined(__GNUC__) || defined(__clang__)
// Default visibility keeps a symbol exported from a shared library even when the build hides
// symbols by default.
#define DECLSPEC_EXPORT __attribute__((visibility("default")))
#else
#define DECLSPEC_EXPORT
#endif
// DLLEXPORT joins C linkage and default visibility, so an exported entry point can be found by its
// plain name.
#define DLLEXPORT VEK_EXTERN_C DECLSPEC_EXPORT

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef NULL
#define NULL 0
#endif
#define CONST const
#define VOID void
#define MAX_PATH 260

// BOOL is int, not C++ bool: TRUE is 1, but a test of a BOOL should check for nonzero rather than
// compare against TRUE.
typedef int BOOL;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef unsigned char BYTE;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef uint16_t WORD;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef uint32_t DWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
// LONG is int32_t, not long, because long is 64 bits on x86-64 Linux; structures with LONG fields
// keep their Windows sizes.
typedef int32_t LONG;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef uint32_t ULONG;
typedef ULONG* PULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int INT;
typedef INT* PINT;
typedef INT* LPINT;
typedef unsigned int UINT;
typedef UINT* PUINT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
// WCHAR is 16 bits, whereas wchar_t is 32 bits on Linux, so wide literals such as L"x" do not fit
// WCHAR arrays.
typedef uint16_t WCHAR;

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG_PTR SSIZE_T;

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef CHAR* PSTR;
typedef CHAR* LPSTR;
typedef const CHAR* PCSTR;
typedef const CHAR* LPCSTR;
// Text is narrow throughout: TCHAR is char, and TEXT and _T leave a literal as it is.
typedef CHAR TCHAR;
typedef LPSTR LPTSTR;
typedef LPCSTR LPCTSTR;
#define TEXT(s) s
#define _T(s) s

// WPARAM, LPARAM and LRESULT are 64 bits here, so a pointer fits in a message parameter; LPARAM
// and LRESULT are signed, WPARAM is not.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD* LPCOLORREF;
typedef LONG HRESULT;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Each handle type points to its own struct, so passing an HWND where an HDC is expected fails to
// compile; the int member only gives the struct a body.
#define DECLARE_HANDLE(name) \
    struct name##__ {        \
        int unused;          \
    };                       \
    typedef struct name##__* name
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HHOOK);
DECLARE_HANDLE(HMONITOR);
DECLARE_HANDLE(HDROP);
// HMODULE and HINSTANCE are one type, as are HCURSOR and HICON, so they convert freely.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HKEY* PHKEY;
// Unlike the DECLARE_HANDLE types, every GDI object handle is void*, so an HBRUSH and an HBITMAP
// convert to each other without a cast.
typedef void* HGDIOBJ;
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HPEN;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HRGN;
typedef HGDIOBJ HPALETTE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;

// The generic function pointer GetProcAddress returns. Windows declares it as returning INT_PTR;
// here it is void(void), the one function type GCC lets code cast to any other without a warning,
// so loaders can cast it straight to the entry point's real type.
typedef void(CALLBACK* FARPROC)(void);

// Each argument is masked to its low byte first: MAKEWORD(0x34, 0x12) gives 0x1234, and
// MAKEWORD(0x134, 0x12) gives the same.
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)((DWORD_PTR)(lo) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(hi) & 0xff))) << 8))
// MAKELONG(0x5678, 0x1234) gives 0x12345678; a high word of 0x8000 or above makes the resulting
// LONG negative.
#define MAKELONG(lo, hi) ((LONG)(((WORD)((DWORD_PTR)(lo) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(hi) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)(DWORD)MAKELONG(lo, hi))
// Going through short sign-extends the coordinate: a low word of 0xFFFF yields -1 where LOWORD
// alone yields 65535, so these suit positions left of or above the origin.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Red is the low byte and blue bits 16 to 23: RGB(0x11, 0x22, 0x33) is 0x00332211, and the
// Get?Value macros take those bytes back out.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// C++ code uses std::min and std::max; the macros would break the standard headers.
#if !defined(__cplusplus) && !defined(NOMINMAX)
#define max(a, b) (((a) > (b)) ? (a) : (b))
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagPOINTS {
    SHORT x;
    SHORT y;
} POINTS, *PPOINTS;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

// The 64-bit value is split across two DWORDs; rebuild it as ((ULONGLONG)dwHighDateTime << 32) |
// dwLowDateTime, or through ULARGE_INTEGER.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

// On little-endian x86-64 LowPart overlays the low 32 bits of QuadPart, so QuadPart 0x100000002
// reads as HighPart 1 and LowPart 2.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;
