// The process's view of the clipboard: who holds it open, who owns it, and the blocks it holds by
// format in the order they were set. Content either is the process's own (set through the API) or
// mirrors what another program put on the desktop's clipboard, fetched format by format on demand.
// The desktop side (desktop_clipboard.cpp) is told when our content changes and asked for foreign
// data; it never runs under the store's lock.
#pragma once

#include <windef.h>

#include <string>
#include <vector>

namespace platform::clipboard {

// True for formats whose data is a GDI object (freed with DeleteObject), false for global
// blocks; `kept` formats (private and owner-display ones) are never freed by the clipboard.
bool isGdiFormat(UINT format);
bool isKeptFormat(UINT format);

// Every format a reader can ask for now, real ones first (in the order set), then those made from
// them (text in its other encodings, a bitmap as a DIB and back).
std::vector<UINT> availableFormats();

// The data of a format as a global block's bytes (or, for CF_BITMAP, as the bytes of the DIB made
// from it), rendering promised data and making converted formats as needed. Used by the desktop
// side to answer other programs and by drag and drop; false when the format is not there.
bool copyFormatBytes(UINT format, std::string& bytes);

// Foreign content: another program now owns the desktop's clipboard and offers these formats.
// Our own content (if any) is released as EmptyClipboard would, its owner told.
void adoptForeignFormats(const std::vector<UINT>& formats);
// True while the content mirrors another program's.
bool holdsForeignContent();
// True while a thread has the clipboard open and has changed it: the desktop must not replace
// content that is still being put together.
bool contentBeingBuilt();

} // namespace platform::clipboard
