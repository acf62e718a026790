// Conversions between clipboard formats: text in its three encodings, bitmaps and DIBs, and the
// DROPFILES file list. Every result is a new handle that the caller owns.
#pragma once

#include <windows.h>
#include <win/clipboard.h>

#include <string>
#include <vector>

namespace platform::clipboard {

bool isTextFormat(UINT format);
// The bytes of a global block (empty for a bad handle).
std::string blockBytes(HGLOBAL block);
// A new movable global block holding `bytes`.
HGLOBAL blockFrom(const std::string& bytes);

// Text of a block in encoding `from` (up to its first zero or its end), as a zero-ended block in
// encoding `to`. CF_TEXT is Windows-1252, CF_OEMTEXT code page 437, CF_UNICODETEXT UTF-16.
HGLOBAL convertText(HGLOBAL source, UINT from, UINT to);
std::u16string textAsUtf16(const std::string& bytes, UINT format);
std::string textFromUtf16(const std::u16string& text, UINT format);

// A packed 32-bit DIB (header and pixels) of a bitmap, and a bitmap made from a packed DIB.
HGLOBAL dibFromBitmap(HBITMAP bitmap);
HBITMAP bitmapFromDib(HGLOBAL dib);

// A DROPFILES block naming `paths` (8-bit names), and the names such a block holds (8-bit or
// wide; a malformed block yields what could be read safely).
HGLOBAL dropFilesBlock(const std::vector<std::string>& paths, POINT point, bool nonClient);
std::vector<std::string> dropFilesNames(const std::string& bytes);

} // namespace platform::clipboard
