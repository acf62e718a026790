// The MP3 library: reads an MPEG audio file's tag and first frame, decodes it in large chunks of
// 16-bit PCM for the player, and keeps the player's play-list.
//
// The caller owns one zero-filled VEK_MP3 per playing file and passes it to every call; the
// library fills it. Calls return 0 on success or one of the VEK_MP3_ codes below.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include "veklist.h"

// Result codes; 0 is success.
#define VEK_MP3_OK 0
#define VEK_MP3_E_OPEN 1     // the file cannot be opened
#define VEK_MP3_E_MEMORY 2   // out of memory
#define VEK_MP3_E_FORMAT 3   // the wave output cannot take the format
#define VEK_MP3_E_NOHEADER 4 // no frame header found
#define VEK_MP3_E_READ 5     // read error
#define VEK_MP3_E_HEADER 6   // header error while initialising
#define VEK_MP3_E_PAUSE 7    // pausing the output failed
#define VEK_MP3_E_PREPARE 8  // preparing a wave buffer failed
#define VEK_MP3_E_WRITE 9    // writing a wave buffer failed
#define VEK_MP3_E_RESTART 10 // restarting the output failed
#define VEK_MP3_END (-1)     // no more data, or the output is closed

// Messages. The decoding thread takes VEK_MP3_MSG_DECODE and VEK_MP3_MSG_CLEAR (wParam the
// context) and ends on VEK_MP3_MSG_QUIT; it posts the others to the context's callback window
// (wParam the context).
#define VEK_MP3_MSG_END 1094            // nothing decoded: the end of the data, or output closed
#define VEK_MP3_MSG_DECODE 1095         // decode and queue one chunk
#define VEK_MP3_MSG_QUIT 1096           // the decoding thread ends
#define VEK_MP3_MSG_PREPARE_FAILED 1098 // a chunk's buffer could not be prepared; it is lost
#define VEK_MP3_MSG_WRITE_FAILED 1099   // a chunk's buffer could not be written; it is lost
#define VEK_MP3_MSG_CLEAR 1100          // asked while flushing; answered back once the queue is drained

// Sizes the engine works with.
#define VEK_MP3_INPUT_SIZE 60000 // input buffer
#define VEK_MP3_PCM_SIZE 60000   // PCM buffer
#define VEK_MP3_REFILL 2500      // refill the input when fewer bytes than this remain
#define VEK_MP3_PCM_TARGET 55000 // PCM bytes that make a chunk complete
#define VEK_MP3_TAG_SIZE 128     // the ID3v1 block at the end of a file

// Layer codes as the frame header carries them.
#define VEK_MP3_LAYER_III 1
#define VEK_MP3_LAYER_II 2
#define VEK_MP3_LAYER_I 3

// Channel modes.
#define VEK_MP3_STEREO 0
#define VEK_MP3_JOINT_STEREO 1
#define VEK_MP3_DUAL_CHANNEL 2
#define VEK_MP3_MONO 3

#ifdef __cplusplus
extern "C" {
#endif

// The ID3v1 tag: texts without their trailing blanks, the genre as its raw number.
typedef struct VEK_MP3_TAG {
    CHAR szTitle[31];
    CHAR szArtist[31];
    CHAR szAlbum[31];
    CHAR szYear[5];
    CHAR szComment[31];
    BYTE bGenre;
} VEK_MP3_TAG, *PVEK_MP3_TAG;

// The thirteen fields of the first frame's header.
typedef struct VEK_MP3_HEADER {
    DWORD dwSync;         // 1 the MPEG-1/2 sync, 2 the extended 0xFFE sync
    DWORD dwVersion;      // 1 MPEG-1, 0 the lower rates
    DWORD dwLayer;        // layer code
    DWORD dwProtection;   // 0 when a CRC follows the header
    DWORD dwBitrateIndex; // 0 free format
    DWORD dwSamplingIndex;
    DWORD dwPadding;
    DWORD dwPrivate;
    DWORD dwMode;
    DWORD dwModeExtension;
    DWORD dwCopyright;
    DWORD dwOriginal;
    DWORD dwEmphasis;
} VEK_MP3_HEADER, *PVEK_MP3_HEADER;

// One playing file. Two threads share it: the caller's window thread and the decoding thread.
typedef struct VEK_MP3 {
    DWORD dwLayer;     // layer code of the first frame
    DWORD dwMode;      // channel mode
    DWORD dwRate;      // sampling rate in Hz
    DWORD dwBitrate;   // bits per second (measured for free format)
    DWORD dwFrameSize; // bytes of the first frame without its padding slot
    DWORD dwSkip;      // bytes before the first frame in the input; taken once by decoding
    VEK_MP3_TAG tag;
    BOOL bTag;              // the file has an ID3v1 tag
    LPBYTE pInput;          // input buffer, VEK_MP3_INPUT_SIZE bytes
    DWORD dwInputPos;       // read position in it
    DWORD dwInputAvail;     // bytes available from the read position
    DWORD dwRefill;         // refill threshold
    LPBYTE pPCM;            // PCM buffer, VEK_MP3_PCM_SIZE bytes
    DWORD dwPCMBytes;       // PCM bytes in it
    DWORD dwPCMTarget;      // PCM bytes per chunk
    DWORD dwFrameIn;        // input bytes the last decoded frame consumed
    DWORD dwFrameOut;       // PCM bytes it produced
    LPSTR szPath;           // the file
    DWORD dwFileOffset;     // file offset of the next read
    HANDLE hWaveOut;        // wave output
    DWORD dwUser;           // kept for the caller
    VEK_MP3_HEADER header;  // the first frame's header
    LPWAVEFORMATEX pFormat; // the PCM format the decoder produces
    HWND hWnd;              // receives the wave output's and the library's notifications
    PVEK_LIST pChunks;      // PCM chunks queued to the wave output, newest first
    BOOL bOutputClosed;     // set when the output closes; decoding then stops
    BOOL bUser1;            // kept for the caller
    BOOL bUser2;            // kept for the caller
    DWORD dwFrames;         // frames in the file
    DWORD dwFrame;          // current frame
    FLOAT fTotalTime;       // playing time in seconds
    FLOAT fFrameMs;         // milliseconds per frame
    DWORD dwLowRange;       // the caller's queue depths, kept for it
    DWORD dwOptimalRange;
    HANDLE hMixer;         // mixer of the wave output, while the peak meter runs
    LPVOID pMixerControls; // the mixer's line-controls request
    LPVOID pMeterControl;  // the peak-meter control description
    UINT_PTR uPeakTimer;   // peak timer identifier
    volatile BOOL bFlush;  // set by the caller (InterlockedExchange) while it drains the queue
    // The library's own bookkeeping.
    LPVOID pDecoder;     // this file's decoder
    DWORD dwDataStart;   // file offset of the first frame
    DWORD dwDataEnd;     // file offset where the audio ends (before an ID3v1 tag)
    DWORD dwYieldMs;     // pause after each frame while playing (0: decode flat out)
    int nReduction;      // decoder options: output rate reduction,
    int nConversion;     // channel and sample conversion,
    int nFrequencyLimit; // and the highest frequency decoded (0: the default)
} VEK_MP3, *PVEK_MP3;

// Prepares the context for playing a file to the window: as vekMP3Load, then checks that the
// wave output takes the decoder's format. 0, VEK_MP3_E_OPEN, VEK_MP3_E_MEMORY, VEK_MP3_E_HEADER
// (after the information report "Header error: %d") or VEK_MP3_E_FORMAT (after "Output Failed").
int vekMP3Init(LPCSTR szPath, PVEK_MP3 pMP3, HWND hWnd);

// The wave output: whether it takes the format (without opening it), opening it with its
// notifications going to the callback window, and closing it (the output-closed flag is set,
// queued buffers come back as played, and decoding stops). VEK_MP3_E_FORMAT when it fails.
int vekMP3OutputTest(PVEK_MP3 pMP3);
int vekMP3OutputOpen(PVEK_MP3 pMP3);
void vekMP3OutputClose(PVEK_MP3 pMP3);

// Queues the PCM buffer's content to the wave output as one chunk. 0, VEK_MP3_E_PREPARE or
// VEK_MP3_E_WRITE (the chunk is then dropped).
int vekMP3AddChunk(PVEK_MP3 pMP3);
// For the played-buffer notification (MM_WOM_DONE, lParam the header): releases the buffer
// header and the chunk it played.
void vekMP3ChunkDone(PVEK_MP3 pMP3, LPWAVEHDR pHeader);

// Pausing and restarting the output: 0, VEK_MP3_E_PAUSE or VEK_MP3_E_RESTART.
int vekMP3Pause(PVEK_MP3 pMP3);
int vekMP3Play(PVEK_MP3 pMP3);

// Sets the output volume in percent per channel (the device's when no output is open). FALSE
// when the output refuses it.
BOOL vekMP3SetVolume(PVEK_MP3 pMP3, int nLeft, int nRight);

// The peak meter: every nPeriod ms the loudest sample the output plays (0 to 32767) is posted
// to the callback window as message uTimerID, the value in wParam. Needs the output open; the
// context is kept in the window's user data. FALSE when the mixer has no meter.
BOOL vekMP3PeakInit(PVEK_MP3 pMP3, UINT_PTR uTimerID, UINT nPeriod);
void vekMP3PeakClose(PVEK_MP3 pMP3);

// The decoding thread, which answers VEK_MP3_MSG_DECODE and VEK_MP3_MSG_CLEAR for any context.
// vekMP3AsyncInit starts it (TRUE, its ID in *pThreadID); vekMP3DecodeAsync posts to it.
// vekMP3AsyncClose posts it VEK_MP3_MSG_QUIT and returns once it has ended (requests still queued
// are dropped; one being decoded is finished first), so that nothing it used is freed under it.
BOOL vekMP3AsyncInit(LPDWORD pThreadID);
BOOL vekMP3AsyncClose(DWORD dwThreadID);
BOOL vekMP3DecodeAsync(DWORD dwThreadID, PVEK_MP3 pMP3);

// Reads the file's ID3v1 tag into pTag (zeroed first). TRUE when the file has one.
BOOL vekMP3TagGet(LPCSTR szPath, PVEK_MP3_TAG pTag);

// Prepares the context for a file without touching any audio device: cleans it, reads the tag,
// allocates the buffers, finds the first frame, starts the decoder and works out the frame count
// and playing time. 0, or VEK_MP3_E_OPEN, _MEMORY, _NOHEADER, _READ.
int vekMP3Load(LPCSTR szPath, PVEK_MP3 pMP3);

// Reads the start of the file, finds the first frame and starts the decoder for it.
// 0, or VEK_MP3_E_OPEN, _NOHEADER, _READ.
int vekMP3HeaderGet(PVEK_MP3 pMP3);

// Refills the input buffer when it runs low. 0, or VEK_MP3_E_OPEN, _READ.
int vekMP3ReadChunk(PVEK_MP3 pMP3);

// Decodes frames into the PCM buffer until it holds a chunk (0). VEK_MP3_END when nothing more
// can be decoded; the last, shorter chunk of a file still comes back with 0.
int vekMP3DecodeChunk(PVEK_MP3 pMP3);

// Moves decoding to the given frame. TRUE, or FALSE for a frame outside the file.
BOOL vekMP3SeekRaw(PVEK_MP3 pMP3, int nFrame);

// Restarts the decoder with other output options and describes its new output in pFormat.
// nReduction: 0 full rate, 1 half, 2 quarter. nConversion: 0 channels as coded, 1 a mono mix,
// 2 the left channel, 3 the right one; plus 4 to write every frame with its own channel count
// (for streams that change mode), plus 8 for unsigned 8-bit samples. nFrequencyLimit: the highest
// frequency decoded, at least 1000 Hz. FALSE when the decoder does not take the options.
BOOL vekMP3DecoderOptions(PVEK_MP3 pMP3, int nReduction, int nConversion, int nFrequencyLimit);

// The wave output volume word for volumes in percent: left in the low, right in the high 16 bits.
DWORD vekMP3VolumeValue(int nLeft, int nRight);

void vekMP3SetLowRange(PVEK_MP3 pMP3, DWORD dwRange);
void vekMP3SetOptimalRange(PVEK_MP3 pMP3, DWORD dwRange);

// Closes the output and frees the buffers, the path, the wave format and the chunk list.
void vekMP3Close(PVEK_MP3 pMP3);
// Returns the context to its state after loading nothing: the output closed, an empty chunk
// list, everything else zeroed and freed (the callback window and the peak meter stay).
void vekMP3Clean(PVEK_MP3 pMP3);

// Play-lists: an ordered list of paths with a playing mode and a current position.
#define VEK_PLAYLIST_STRAIGHT 0
#define VEK_PLAYLIST_LOOP 1
#define VEK_PLAYLIST_SHUFFLE 2

typedef struct VEK_PLAYLIST {
    PVEK_LIST pList; // each record a path text; created on first use
    DWORD dwMode;    // VEK_PLAYLIST_ mode
    LONG lIndex;     // current entry
} VEK_PLAYLIST, *PVEK_PLAYLIST;

// Inserts a path at nPos (0..count); a ".m3u" path loads that play-list instead.
BOOL vekPlayListAdd(PVEK_PLAYLIST pPL, LPCSTR szPath, int nPos);
BOOL vekPlayListDel(PVEK_PLAYLIST pPL, int nIndex);
BOOL vekPlayListLoad(PVEK_PLAYLIST pPL, LPCSTR szPath);
BOOL vekPlayListSave(PVEK_PLAYLIST pPL, LPCSTR szPath);
void vekPlayListClose(PVEK_PLAYLIST pPL);
void vekPlayListLoop(PVEK_PLAYLIST pPL);
void vekPlayListShuffle(PVEK_PLAYLIST pPL);
// The entry chosen, or null when there is none.
LPCSTR vekPlayListCurrent(PVEK_PLAYLIST pPL);
LPCSTR vekPlayListNext(PVEK_PLAYLIST pPL);
LPCSTR vekPlayListPrev(PVEK_PLAYLIST pPL);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(VEK_MP3_TAG) == 130, "the tag block is 130 bytes");
static_assert(sizeof(VEK_MP3_HEADER) == 52, "the header record is thirteen 32-bit fields");
#endif
