// What the GIF load thread and the player share inside the library.
#pragma once

#include "gif_decoder.h"

namespace vekimage {

// An 8-bit top-down DIB of the frame's pixels with the frame's colours (entries past the table
// black); null for an empty frame or when the DIB cannot be made. *key receives the colour the
// transparent index shows, made unique in the table so that no opaque pixel matches it.
HBITMAP makeFrameBitmap(const GifFrame& frame, COLORREF* key);

// Frees every frame and zeroes the picture's fields, keeping the load's own (thread, owner, path).
void resetPicture(PVEK_GIF gif);

// Reads a whole file through the layer's file calls (so paths resolve as everywhere else).
enum class FileRead { Ok, CannotOpen, Failed };
VEKIMAGE_API FileRead readWholeFile(LPCSTR path, std::vector<uint8_t>& bytes, size_t limit);

// Decodes a JPEG file into a 24-bit top-down DIB section; 0, or the VEKJPG_E_* reason.
VEKIMAGE_API int loadJpegBitmap(LPCSTR path, HBITMAP* bitmap);

// Files larger than this are refused before they are read.
constexpr size_t kMaxFileBytes = 256u << 20;

} // namespace vekimage
