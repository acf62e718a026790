// Pieces the MP3 library's source files share; not part of its interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mpeg_decoder.h"
#include "vekmp3.h"

namespace vek::mp3 {

class InputFile;

// ID3v1: the 128-byte block at the end of a file, when it starts with "TAG".
bool HasTagBlock(const BYTE* block);
bool ReadTagBlock(InputFile& file, BYTE block[VEK_MP3_TAG_SIZE]);

// ID3v2: the size of the tag that starts at data[0] (header, body and footer), or 0 for none.
DWORD Id3v2TagSize(const BYTE* data, size_t size);

// The first frame of a stream found in a buffer.
struct FirstFrame {
    size_t offset; // bytes before it
    FrameHeader header;
    int frameSize; // bytes without the padding slot (measured for free format)
};

// Searches data for the first frame header that is real: it parses, its size is known or can be
// measured, and the frame after it (when it lies inside the buffer) belongs to the same stream.
bool FindFirstFrame(const uint8_t* data, size_t size, FirstFrame* out);

// Frames of the stream that `first` starts, between the file offsets start and end.
DWORD CountFrames(InputFile& file, DWORD start, DWORD end, const FrameHeader& first, int freeSize);

// Bit rate of a frame of `frameSize` bytes (without padding) for the header's layer and rate.
DWORD BitrateFromFrameSize(const FrameHeader& header, int frameSize);

// The context's decoder, created on first use; null when out of memory.
MpegDecoder* ContextDecoder(PVEK_MP3 mp3);
void FreeContextDecoder(PVEK_MP3 mp3);
// Starts the context's decoder for the stream its header describes. False when it cannot.
bool StartContextDecoder(PVEK_MP3 mp3);

// Whether the first frame, still in the input after the header search, is an information frame
// (which holds no audio), and what it announces.
bool FirstFrameInfo(PVEK_MP3 mp3, InfoTag* tag);

// Moves the unread input to the front of the buffer and reads the file behind it, up to the end
// of the audio. *gained says how many bytes came. 0, VEK_MP3_E_OPEN or VEK_MP3_E_READ.
int RefillInput(PVEK_MP3 mp3, DWORD* gained);

} // namespace vek::mp3
