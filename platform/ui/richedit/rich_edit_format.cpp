// Character and paragraph formats through CHARFORMAT and PARAFORMAT (only their own sizes are
// taken), WM_SETFONT as the default format, and EM_STREAMIN / EM_STREAMOUT: the application's
// callback is called with blocks of the control's size until it gives 0 bytes or an error; RTF
// goes through our reader and writer.
#include "ui/richedit/rich_edit.h"
#include "ui/richedit/rtf.h"

#include <algorithm>
#include <cstring>

namespace platform::ui::richedit {
namespace {

// Size of each block asked of or offered to the application's stream callback, and of the stack
// buffer used in both directions.
constexpr LONG kStreamBlock = 4096;

// Pairs a CHARFORMAT mask bit with the effect bit it governs; since the effect values equal the
// CFE_ values, the same bit is tested in dwEffects and in CharFormat::effects.
struct EffectBit {
    DWORD mask;
    uint32_t effect;
};
// The five effects that EM_SETCHARFORMAT can set one by one and EM_GETCHARFORMAT can report as
// mixed across a range.
constexpr EffectBit kEffectBits[] = {
    {CFM_BOLD, kBold}, {CFM_ITALIC, kItalic}, {CFM_UNDERLINE, kUnderline},
    {CFM_STRIKEOUT, kStrikeOut}, {CFM_PROTECTED, kProtected},
};

// What rich edit 1.0 reports a uniform range to have.
constexpr DWORD kAllMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED |
                           CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET;

// Fills the value fields of a CHARFORMAT from a format; dwMask and cbSize are left for the caller
// to set.
void toCharFormat(const CharFormat& f, CHARFORMAT& cf) {
    // Only the effect bits CHARFORMAT defines pass through, so no other internal bit reaches the
    // caller's structure.
    cf.dwEffects = f.effects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_PROTECTED | CFE_AUTOCOLOR);
    cf.yHeight = f.height;
    cf.yOffset = f.offset;
    cf.crTextColor = f.color;
    cf.bCharSet = f.charSet;
    cf.bPitchAndFamily = f.pitchAndFamily;
    // The name is zeroed first and copied at most one byte short of the array, so it always ends
    // in NUL; a longer face is cut.
    memset(cf.szFaceName, 0, sizeof cf.szFaceName);
    memcpy(cf.szFaceName, f.face.data(), std::min(f.face.size(), sizeof cf.szFaceName - 1));
}

// Changes only the fields whose mask bit is set; every other field of `f` keeps its value.
void applyMasked(CharFormat& f, const CHARFORMAT& cf) {
    for (const EffectBit& bit : kEffectBits) {
        if (!(cf.dwMask & bit.mask)) continue;
        // Each masked effect is set or cleared to match dwEffects; for example, mask CFM_BOLD with
        // dwEffects 0 clears kBold even if it was set.
        f.effects = (cf.dwEffects & bit.effect) ? (f.effects | bit.effect) : (f.effects & ~bit.effect);
    }
    // Colour uses CFM_COLOR together with CFE_AUTOCOLOR: auto colour leaves the stored colour in
    // place but unused, while an explicit colour clears auto and drops the top byte, so 0x020000FF
    // becomes 0x000000FF.
    if (cf.dwMask & CFM_COLOR) {
        if (cf.dwEffects & CFE_AUTOCOLOR) {
            f.effects |= kAutoColor;
        } else {
            f.effects &= ~kAutoColor;
            f.color = cf.crTextColor & 0x00FFFFFF;
        }
    }
    // A height of zero or less is ignored, and larger heights are capped at 32760 twips.
    if ((cf.dwMask & CFM_SIZE) && cf.yHeight > 0) f.height = std::min<LONG>(cf.yHeight, 32760);
    if (cf.dwMask & CFM_OFFSET) f.offset = std::clamp<LONG>(cf.yOffset, -32760, 32760);
    if (cf.dwMask & CFM_CHARSET) f.charSet = cf.bCharSet;
    // An empty name leaves both face and pitch-and-family unchanged; the name is read up to its
    // first NUL and never past one byte short of the array.
    if ((cf.dwMask & CFM_FACE) && cf.szFaceName[0]) {
        f.face.assign(cf.szFaceName, strnlen(cf.szFaceName, sizeof cf.szFaceName - 1));
        f.pitchAndFamily = cf.bPitchAndFamily;
    }
}

// The mask bits in which two formats agree.
DWORD agreement(const CharFormat& a, const CharFormat& b) {
    // Starts from every bit and clears the bit of each field that differs.
    DWORD mask = kAllMask;
    for (const EffectBit& bit : kEffectBits)
        if ((a.effects & bit.effect) != (b.effects & bit.effect)) mask &= ~bit.mask;
    // Two auto colours agree whatever colour they store; the stored colours are compared only when
    // neither is auto.
    if ((a.effects & kAutoColor) != (b.effects & kAutoColor) ||
        (!(a.effects & kAutoColor) && a.color != b.color))
        mask &= ~CFM_COLOR;
    if (a.height != b.height) mask &= ~CFM_SIZE;
    if (a.offset != b.offset) mask &= ~CFM_OFFSET;
    if (a.charSet != b.charSet) mask &= ~CFM_CHARSET;
    if (a.face != b.face) mask &= ~CFM_FACE;
    return mask;
}

// Bytes from 0x80 up count as word characters, so accented Windows-1252 letters join a word; the
// cast keeps negative char values away from isalnum.
bool isWordChar(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || std::isalnum(b) || c == '_';
}

// Returns the mask it stores, or 0 for a missing or wrong-sized structure.
LRESULT getCharFormat(RichEditState& s, WPARAM which, CHARFORMAT* cf) {
    if (!cf || cf->cbSize != sizeof(CHARFORMAT)) return 0;
    // Without SCF_SELECTION the default format is reported, with every field uniform.
    if (!(which & SCF_SELECTION)) {
        toCharFormat(s.doc.defaultFormat(), *cf);
        cf->dwMask = kAllMask;
        return cf->dwMask;
    }
    int start = selStart(s);
    int end = selEnd(s);
    // An empty selection reports the format that typing would use, also fully uniform.
    if (start == end) {
        toCharFormat(insertionFormat(s), *cf);
        cf->dwMask = kAllMask;
        return cf->dwMask;
    }
    // Each character is compared with the first, and a matching format id counts as full
    // agreement. The loop stops once the mask reaches 0. Example: bold "ab" followed by plain "c"
    // clears only CFM_BOLD, provided the other fields match.
    const CharFormat& first = s.doc.formatAt(start);
    DWORD mask = kAllMask;
    for (int i = start + 1; i < end && mask; ++i)
        if (s.doc.formatIdAt(i) != s.doc.formatIdAt(start)) mask &= agreement(first, s.doc.formatAt(i));
    // The values always come from the first character; the bits left clear in dwMask tell the
    // caller which fields vary over the range.
    toCharFormat(first, *cf);
    cf->dwMask = mask;
    return mask;
}

// SCF_ALL takes priority over SCF_SELECTION; with neither flag, only the default format changes.
LRESULT setCharFormat(HWND hwnd, RichEditState& s, WPARAM which, const CHARFORMAT* cf) {
    if (!cf || cf->cbSize != sizeof(CHARFORMAT)) return 0;
    auto change = [cf](CharFormat& f) { applyMasked(f, *cf); };
    if (which & SCF_ALL) {
        // Every character changes, and so does the typing format, so that the next typed text
        // matches.
        s.doc.transform(0, s.doc.length(), change);
        CharFormat typing = insertionFormat(s);
        change(typing);
        s.insertion = typing;
        // With no text, the default format changes too, so an empty control also takes the new
        // look.
        if (s.doc.length() == 0) {
            CharFormat base = s.doc.defaultFormat();
            change(base);
            s.doc.setDefaultFormat(base);
        }
    } else if (which & SCF_SELECTION) {
        int start = selStart(s);
        int end = selEnd(s);
        // SCF_WORD widens an empty selection to the word around the caret; for example, the caret
        // at 3 in "foobar baz" becomes the range [0,6).
        if (start == end && (which & SCF_WORD)) {
            const std::string& text = s.doc.text();
            while (start > 0 && isWordChar(text[static_cast<size_t>(start) - 1])) --start;
            while (end < s.doc.length() && isWordChar(text[static_cast<size_t>(end)])) ++end;
        }
        // When there is still no range, only the typing format changes, and the function returns
        // before the document is marked modified or the layout is invalidated.
        if (start == end) {
            CharFormat typing = insertionFormat(s);
            change(typing);
            s.insertion = typing;
            return TRUE;
        }
        s.doc.transform(start, end, change);
    } else {
        CharFormat base = s.doc.defaultFormat();
        change(base);
        s.doc.setDefaultFormat(base);
    }
    // A new look is not new text: no EN_CHANGE, but the document counts as modified.
    s.modified = true;
    // A format change alters widths and heights, so the lines must be rebuilt before the next
    // paint.
    invalidateLayout(hwnd, s);
    return TRUE;
}

// Only alignment is stored per paragraph; indents, tabs and numbering are reported as 0 with their
// mask bits set, as if uniform.
LRESULT getParaFormat(RichEditState& s, PARAFORMAT* pf) {
    if (!pf || pf->cbSize != sizeof(PARAFORMAT)) return 0;
    // The paragraphs holding the selection's two ends, both counted inclusively.
    int first = s.doc.paragraphAt(selStart(s));
    int last = s.doc.paragraphAt(selEnd(s));
    Alignment align = s.doc.alignment(first);
    pf->dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_TABSTOPS | PFM_NUMBERING;
    for (int p = first + 1; p <= last; ++p)
        if (s.doc.alignment(p) != align) pf->dwMask &= ~static_cast<DWORD>(PFM_ALIGNMENT);
    pf->wNumbering = 0;
    pf->dxStartIndent = pf->dxRightIndent = pf->dxOffset = 0;
    pf->wAlignment = static_cast<WORD>(align);
    pf->cTabCount = 0;
    return pf->dwMask;
}

LRESULT setParaFormat(HWND hwnd, RichEditState& s, const PARAFORMAT* pf) {
    if (!pf || pf->cbSize != sizeof(PARAFORMAT)) return 0;
    // Without PFM_ALIGNMENT the call changes nothing and still succeeds; every other field is
    // ignored.
    if (!(pf->dwMask & PFM_ALIGNMENT)) return TRUE;
    // Values outside PFA_LEFT..PFA_CENTER (1 to 3, the same as Alignment) fail with 0 and change
    // nothing.
    if (pf->wAlignment < PFA_LEFT || pf->wAlignment > PFA_CENTER) return 0;
    s.doc.setAlignment(s.doc.paragraphAt(selStart(s)), s.doc.paragraphAt(selEnd(s)),
                       static_cast<Alignment>(pf->wAlignment));
    s.modified = true;
    invalidateLayout(hwnd, s);
    return TRUE;
}

// Watches streamed RTF for the brace that closes its outermost group, so reading stops there.
class RtfEnd {
public:
    // Returns true inside the block where the outermost group closes. Depth and the escape flag
    // carry over between blocks, so a backslash ending one block escapes the first byte of the
    // next.
    bool feed(const BYTE* data, LONG count) {
        for (LONG i = 0; i < count; ++i) {
            char c = static_cast<char>(data[i]);
            // The byte after a backslash is skipped, so "\{" and "\}" leave the depth unchanged.
            if (escaped_) {
                escaped_ = false;
                continue;
            }
            if (c == '\\') escaped_ = true;
            else if (c == '{') ++depth_;
            else if (c == '}' && --depth_ == 0) return true;
        }
        return false;
    }

private:
    int depth_ = 0;
    bool escaped_ = false;
};

// The low four bits of the format word choose the kind; flags such as SFF_SELECTION lie above
// them.
bool isRtf(WPARAM format) {
    WORD kind = LOWORD(format) & 0x0F;
    return kind == SF_RTF || kind == SF_RTFNOOBJS;
}

// Returns how many characters the insertion added to the document.
LRESULT streamIn(HWND hwnd, RichEditState& s, WPARAM format, EDITSTREAM* stream) {
    if (!stream || !stream->pfnCallback) return 0;
    // dwError is cleared up front, so a stream that ends cleanly reports 0.
    stream->dwError = 0;
    bool rtf = isRtf(format);
    std::string data;
    RtfEnd end;
    BYTE buffer[kStreamBlock];
    for (;;) {
        LONG got = 0;
        // Each call asks for up to one block; a nonzero return ends reading and is passed back in
        // dwError, and whatever was read before it is still used.
        DWORD error = stream->pfnCallback(stream->dwCookie, buffer, kStreamBlock, &got);
        if (error) {
            stream->dwError = error;
            break;
        }
        // A count of zero or less ends the stream, and a count larger than the block is cut to the
        // block.
        if (got <= 0) break;
        got = std::min(got, kStreamBlock);
        data.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
        // Reading stops at the block that closes the RTF group, so the callback is not asked
        // again; any bytes after the brace in that block are still in `data`.
        if (rtf && end.feed(buffer, got)) break;
    }
    bool selection = format & SFF_SELECTION;
    RichText piece;
    RtfResult read;
    // The default format is the base for the reader; when the reader answers NotRtf, the bytes
    // fall through to the text path.
    if (rtf) read = readRtf(data, s.doc.defaultFormat());
    if (rtf && read.status != RtfStatus::NotRtf) {
        piece = std::move(read.text);
        // A damaged file still gives what it held; the caller learns it was damaged.
        if ((read.status == RtfStatus::Truncated || read.status == RtfStatus::TooDeep) && !stream->dwError)
            stream->dwError = ERROR_INVALID_DATA;
        // The last paragraph mark of a document read up to the end of the text is the text's own end.
        bool atEnd = !selection || selEnd(s) == s.doc.length();
        std::string all = piece.plainText();
        // Example: reading "ab\r\n" into the whole document drops the trailing break and its
        // paragraph entry, which leaves "ab" and one paragraph.
        if (atEnd && all.size() >= 2 && all.compare(all.size() - 2, 2, "\r\n") == 0) {
            Run& last = piece.runs.back();
            last.text.resize(last.text.size() - 2);
            if (last.text.empty()) piece.runs.pop_back();
            piece.paragraphs.pop_back();
        }
    } else {
        // Anything that is not RTF is taken as text.
        std::string text = normalizeBreaks(data);
        // NUL bytes are removed from plain text before it is inserted.
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        // Text replacing a selection takes the typing format; a full load takes the default
        // format.
        piece.append(text, selection ? insertionFormat(s) : s.doc.defaultFormat());
        size_t breaks = 0;
        // Counts the breaks to keep one entry per paragraph; "a\r\nb\r\n" gives 2 breaks and 3
        // entries.
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++breaks;
        // Every new paragraph gets the alignment of the paragraph at the selection start, or Left
        // for a full load.
        Alignment align = selection ? s.doc.alignment(s.doc.paragraphAt(selStart(s))) : Alignment::Left;
        piece.paragraphs.assign(breaks + 1, align);
    }
    // The answer is what went in, after the length limit had its say.
    int kept = selection ? s.doc.length() - (selEnd(s) - selStart(s)) : 0;
    if (selection) {
        replaceSelection(hwnd, s, std::move(piece), true);
    } else {
        replaceAll(hwnd, s, piece);
    }
    return s.doc.length() - kept;
}

// Returns the number of bytes the callback accepted.
LRESULT streamOut(RichEditState& s, WPARAM format, EDITSTREAM* stream) {
    if (!stream || !stream->pfnCallback) return 0;
    stream->dwError = 0;
    bool selection = format & SFF_SELECTION;
    int start = selection ? selStart(s) : 0;
    int end = selection ? selEnd(s) : s.doc.length();
    std::string data;
    if (isRtf(format)) {
        RtfWriteOptions options;
        // The RTF gets a final paragraph mark only when the range reaches the document's end, the
        // mark streamIn drops when reading up to the end.
        options.finalParagraphMark = end == s.doc.length();
        data = writeRtf(s.doc.slice(start, end), options);
    } else {
        // Plain text is the document's own bytes, with paragraphs ending in "\r\n".
        data = s.doc.text().substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    }
    size_t done = 0;
    BYTE buffer[kStreamBlock];
    while (done < data.size()) {
        // Offers at most one block at a time, copied into a local buffer so the callback never
        // gets a pointer into the string.
        LONG offered = static_cast<LONG>(std::min<size_t>(kStreamBlock, data.size() - done));
        memcpy(buffer, data.data() + done, static_cast<size_t>(offered));
        LONG taken = 0;
        DWORD error = stream->pfnCallback(stream->dwCookie, buffer, offered, &taken);
        if (error) {
            stream->dwError = error;
            break;
        }
        // A callback that takes 0 bytes stops the output, and a count above what was offered
        // counts as the amount offered.
        if (taken <= 0) break;
        done += static_cast<size_t>(std::min(taken, offered));
    }
    return static_cast<LRESULT>(done);
}

} // namespace

// A null or unreadable font gives the CharFormat defaults.
CharFormat formatFromFont(HFONT font) {
    CharFormat f;
    LOGFONT lf{};
    if (!font || !GetObject(font, sizeof lf, &lf)) return f;
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpi <= 0) dpi = 96;
    int pixels = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    // Pixels become twips at the screen's resolution; at 96 dpi, an lfHeight of -13 gives
    // 13*1440/96 = 195 twips. A positive lfHeight is used as it stands.
    if (pixels > 0) f.height = MulDiv(pixels, 1440, dpi);
    f.face.assign(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
    // A font carries no colour, so the colour is always auto.
    f.effects = kAutoColor;
    // FW_BOLD (700) and heavier count as bold, while 600 does not.
    if (lf.lfWeight >= FW_BOLD) f.effects |= kBold;
    if (lf.lfItalic) f.effects |= kItalic;
    if (lf.lfUnderline) f.effects |= kUnderline;
    if (lf.lfStrikeOut) f.effects |= kStrikeOut;
    f.charSet = lf.lfCharSet;
    f.pitchAndFamily = lf.lfPitchAndFamily;
    return f;
}

// Returns false for a message it does not handle; otherwise it sets *result and returns true.
bool formatMessage(HWND hwnd, RichEditState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case EM_GETCHARFORMAT: *result = getCharFormat(s, wParam, reinterpret_cast<CHARFORMAT*>(lParam)); return true;
    case EM_SETCHARFORMAT:
        *result = setCharFormat(hwnd, s, wParam, reinterpret_cast<const CHARFORMAT*>(lParam));
        return true;
    case EM_GETPARAFORMAT: *result = getParaFormat(s, reinterpret_cast<PARAFORMAT*>(lParam)); return true;
    case EM_SETPARAFORMAT:
        *result = setParaFormat(hwnd, s, reinterpret_cast<const PARAFORMAT*>(lParam));
        return true;
    case EM_STREAMIN: *result = streamIn(hwnd, s, wParam, reinterpret_cast<EDITSTREAM*>(lParam)); return true;
    case EM_STREAMOUT: *result = streamOut(s, wParam, reinterpret_cast<EDITSTREAM*>(lParam)); return true;
    case WM_SETFONT: {
        // The font becomes the default format and the look of all the text, colours aside.
        s.font = reinterpret_cast<HFONT>(wParam);
        CharFormat f = formatFromFont(s.font);
        CHARFORMAT cf{};
        cf.cbSize = sizeof cf;
        toCharFormat(f, cf);
        // Colour, offset and protection are left out of the mask, so each character keeps its own
        // values for these.
        cf.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
        auto change = [&cf](CharFormat& format) { applyMasked(format, cf); };
        s.doc.transform(0, s.doc.length(), change);
        CharFormat base = s.doc.defaultFormat();
        change(base);
        s.doc.setDefaultFormat(base);
        // The pending typing format is cleared rather than changed.
        s.insertion.reset();
        // The layout is marked stale, but a repaint happens only when LOWORD(lParam), WM_SETFONT's
        // redraw flag, asks for one.
        s.layoutValid = false;
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        *result = 0;
        return true;
    }
    case WM_GETFONT: *result = reinterpret_cast<LRESULT>(s.font); return true;
    default: return false;
    }
}

} // namespace platform::ui::richedit
