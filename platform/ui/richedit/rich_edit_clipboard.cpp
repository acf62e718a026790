// The rich edit on the layer's clipboard: a copy puts the selection there as CF_TEXT and as
// "Rich Text Format" (our RTF), a paste takes the rich text when there is some and the text
// otherwise.
#include "ui/richedit/rich_edit.h"
#include "ui/richedit/rtf.h"

#include <win/clipboard.h>

#include <cstring>

namespace platform::ui::richedit {
namespace {

bool put(UINT format, const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    void* data = block ? GlobalLock(block) : nullptr;
    if (!data) {
        if (block) GlobalFree(block);
        return false;
    }
    memcpy(data, bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(block);
    // Once placed, the block is the clipboard's.
    if (SetClipboardData(format, block)) return true;
    GlobalFree(block);
    return false;
}

// The bytes of a format up to its first zero, never past the block's size.
std::optional<std::string> take(UINT format) {
    HANDLE block = GetClipboardData(format);
    const char* bytes = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
    if (!bytes) return std::nullopt;
    std::string out(bytes, strnlen(bytes, GlobalSize(block)));
    GlobalUnlock(block);
    return out;
}

} // namespace

UINT richTextFormat() {
    static const UINT format = RegisterClipboardFormat("Rich Text Format");
    return format;
}

void copyToClipboard(HWND hwnd, const RichEditState& s, int start, int end) {
    if (start >= end || !OpenClipboard(hwnd)) return;
    EmptyClipboard();
    put(CF_TEXT, s.doc.text().substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    RtfWriteOptions options;
    options.finalParagraphMark = false;
    put(richTextFormat(), writeRtf(s.doc.slice(start, end), options));
    CloseClipboard();
}

ClipboardContent readClipboard(HWND hwnd, const CharFormat& base) {
    ClipboardContent content;
    if (!OpenClipboard(hwnd)) return content;
    if (auto rtf = take(richTextFormat())) {
        RtfResult read = readRtf(*rtf, base);
        if (read.status != RtfStatus::NotRtf) content.rich = std::move(read.text);
    }
    if (!content.rich) {
        if (auto text = take(CF_TEXT)) content.text = std::move(*text);
    }
    CloseClipboard();
    return content;
}

bool canPaste(UINT format) {
    if (format == 0) return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(richTextFormat());
    return (format == CF_TEXT || format == richTextFormat()) && IsClipboardFormatAvailable(format);
}

} // namespace platform::ui::richedit
