// Audio Compression Manager subset: its version and metrics, format suggestions and conversion
// streams. PCM converts to PCM of any rate, channel count (1 or 2) and sample size (8 or 16 bits);
// other formats need a codec, and none is installed yet.
#pragma once

#include "mmsystem.h"

VEK_BEGIN_DECLS

typedef struct HACMDRIVER__* HACMDRIVER;
// Opaque handle that acmStreamOpen writes through an LPHACMSTREAM; the other acmStream calls take
// it back.
typedef struct HACMSTREAM__* HACMSTREAM;
typedef HANDLE HACMOBJ;
typedef HACMSTREAM* LPHACMSTREAM;

// ACM errors start at 512, above the MMIOERR range at 256, so they share MMRESULT without
// colliding with MMSYSERR or WAVERR codes.
#define ACMERR_BASE 512
#define ACMERR_NOTPOSSIBLE (ACMERR_BASE + 0)
#define ACMERR_BUSY (ACMERR_BASE + 1)
#define ACMERR_UNPREPARED (ACMERR_BASE + 2)
#define ACMERR_CANCELED (ACMERR_BASE + 3)

// Version: major in the high byte, minor in the next, build in the low word.
DWORD WINAPI acmGetVersion(void);

// Metric selectors for acmMetrics, which writes the answer through value.
#define ACM_METRIC_COUNT_DRIVERS 1
#define ACM_METRIC_COUNT_CODECS 2
#define ACM_METRIC_COUNT_CONVERTERS 3
#define ACM_METRIC_COUNT_FILTERS 4
#define ACM_METRIC_COUNT_DISABLED 5
#define ACM_METRIC_COUNT_HARDWARE 6
#define ACM_METRIC_MAX_SIZE_FORMAT 50
#define ACM_METRIC_MAX_SIZE_FILTER 51
MMRESULT WINAPI acmMetrics(HACMOBJ object, UINT metric, LPVOID value);

// Each flag marks a field of destination the suggestion must keep as given; TYPEMASK covers all
// four bits.
#define ACM_FORMATSUGGESTF_WFORMATTAG 0x00010000L
#define ACM_FORMATSUGGESTF_NCHANNELS 0x00020000L
#define ACM_FORMATSUGGESTF_NSAMPLESPERSEC 0x00040000L
#define ACM_FORMATSUGGESTF_WBITSPERSAMPLE 0x00080000L
#define ACM_FORMATSUGGESTF_TYPEMASK 0x00FF0000L
MMRESULT WINAPI acmFormatSuggest(HACMDRIVER driver, LPWAVEFORMATEX source, LPWAVEFORMATEX destination,
                                 DWORD destinationSize, DWORD flags);

typedef struct tWAVEFILTER {
    DWORD cbStruct;
    DWORD dwFilterTag;
    DWORD fdwFilter;
    DWORD dwReserved[5];
} WAVEFILTER, *PWAVEFILTER, *LPWAVEFILTER;

// QUERY asks only whether the conversion is possible, without opening a stream.
#define ACM_STREAMOPENF_QUERY 0x00000001
#define ACM_STREAMOPENF_ASYNC 0x00000002
#define ACM_STREAMOPENF_NONREALTIME 0x00000004
MMRESULT WINAPI acmStreamOpen(LPHACMSTREAM stream, HACMDRIVER driver, LPWAVEFORMATEX source,
                              LPWAVEFORMATEX destination, LPWAVEFILTER filter, DWORD_PTR callback,
                              DWORD_PTR instance, DWORD flags);
MMRESULT WINAPI acmStreamClose(HACMSTREAM stream, DWORD flags);

// SOURCE asks how many destination bytes a given count of source bytes needs, DESTINATION the
// reverse; for example, 1000 bytes of 8-bit mono at 11025 Hz become about 8000 bytes of 16-bit
// stereo at 22050 Hz.
#define ACM_STREAMSIZEF_SOURCE 0x00000000L
#define ACM_STREAMSIZEF_DESTINATION 0x00000001L
MMRESULT WINAPI acmStreamSize(HACMSTREAM stream, DWORD input, LPDWORD output, DWORD flags);

#define ACMSTREAMHEADER_STATUSF_DONE 0x00010000L
#define ACMSTREAMHEADER_STATUSF_PREPARED 0x00020000L
#define ACMSTREAMHEADER_STATUSF_INQUEUE 0x00100000L

// The caller fills the source and destination buffers and lengths; the Used fields report the
// bytes consumed and produced, and fdwStatus carries the STATUSF bits.
typedef struct tACMSTREAMHEADER {
    DWORD cbStruct;
    DWORD fdwStatus;
    DWORD_PTR dwUser;
    LPBYTE pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    DWORD_PTR dwSrcUser;
    LPBYTE pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    DWORD_PTR dwDstUser;
    DWORD dwReservedDriver[15];
} ACMSTREAMHEADER, *PACMSTREAMHEADER, *LPACMSTREAMHEADER;

// START and END mark the first and last buffer of a stream; BLOCKALIGN converts whole blocks only.
#define ACM_STREAMCONVERTF_BLOCKALIGN 0x00000004
#define ACM_STREAMCONVERTF_START 0x00000010
#define ACM_STREAMCONVERTF_END 0x00000020
// A header is prepared before acmStreamConvert and unprepared before its buffers are freed.
MMRESULT WINAPI acmStreamPrepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags);
MMRESULT WINAPI acmStreamUnprepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags);
MMRESULT WINAPI acmStreamConvert(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags);

VEK_END_DECLS
