// The rich edit control's window procedure: the edit messages with rich edit's counting (a
// paragraph end is "\r\n", two positions, everywhere), selection, typing, clipboard and undo, and
// the notifications the event mask asks for — EN_SELCHANGE, EN_UPDATE and EN_CHANGE after a
// change, EN_PROTECTED before one that touches protected text, EN_MSGFILTER before keyboard and
// mouse input (a non-zero answer swallows it).
#include "base/text_out.h"
#include "ui/richedit/rich_edit.h"

#include <algorithm>
#include <cstring>

namespace platform::ui::richedit {

CharFormat insertionFormat(const RichEditState& s) {
    if (s.insertion) return *s.insertion;
    if (s.doc.length() == 0) return s.doc.defaultFormat();
    int at = selStart(s);
    // Typing after a paragraph end continues the paragraph mark's format, as everywhere else.
    return s.doc.formatAt(at > 0 ? at - 1 : 0);
}

namespace {

void notifySelection(HWND hwnd, RichEditState& s) {
    if (!(s.eventMask & ENM_SELCHANGE)) return;
    SELCHANGE change{};
    change.chrg = CHARRANGE{selStart(s), selEnd(s)};
    change.seltyp = static_cast<WORD>(selStart(s) == selEnd(s)       ? SEL_EMPTY
                                      : selEnd(s) - selStart(s) == 1 ? SEL_TEXT
                                                                     : SEL_TEXT | SEL_MULTICHAR);
    controls::notifyParent(hwnd, EN_SELCHANGE, &change.nmhdr);
}

// Sets the selection without telling anyone; true when it moved.
bool moveSelection(RichEditState& s, int anchor, int caret) {
    anchor = s.doc.snap(anchor);
    caret = s.doc.snap(caret);
    if (anchor == s.anchor && caret == s.caret) return false;
    s.anchor = anchor;
    s.caret = caret;
    s.insertion.reset();
    return true;
}

} // namespace

void setSelection(HWND hwnd, RichEditState& s, int anchor, int caret) {
    if (!moveSelection(s, anchor, caret)) return;
    InvalidateRect(hwnd, nullptr, TRUE);
    notifySelection(hwnd, s);
}

void textChanged(HWND hwnd, RichEditState& s, bool quiet) {
    invalidateLayout(hwnd, s);
    scrollToCaret(hwnd, s);
    if (quiet) return;
    if (s.eventMask & ENM_UPDATE) controls::notifyCommand(hwnd, EN_UPDATE);
    if (s.eventMask & ENM_CHANGE) controls::notifyCommand(hwnd, EN_CHANGE);
}

namespace {

void keepUndo(RichEditState& s) {
    s.undo = Snapshot{s.doc, s.anchor, s.caret};
}

// Cuts a piece to `room` characters, never between the two of "\r\n".
void truncate(RichText& piece, int room) {
    int kept = 0;
    for (size_t i = 0; i < piece.runs.size(); ++i) {
        std::string& text = piece.runs[i].text;
        int left = room - kept;
        if (static_cast<int>(text.size()) > left) {
            int cut = std::max(0, left);
            if (cut > 0 && text[static_cast<size_t>(cut) - 1] == '\r') --cut;
            text.resize(static_cast<size_t>(cut));
            piece.runs.resize(i + 1);
            break;
        }
        kept += static_cast<int>(text.size());
    }
    size_t breaks = 0;
    std::string all = piece.plainText();
    for (size_t at = all.find("\r\n"); at != std::string::npos; at = all.find("\r\n", at + 2)) ++breaks;
    piece.paragraphs.resize(breaks + 1, Alignment::Left);
}

} // namespace

void replaceSelection(HWND hwnd, RichEditState& s, RichText piece, bool undoable) {
    int start = selStart(s);
    int end = selEnd(s);
    int room = s.limit - (s.doc.length() - (end - start));
    if (static_cast<int>(piece.plainText().size()) > room) {
        truncate(piece, room);
        controls::notifyCommand(hwnd, EN_MAXTEXT);
    }
    int length = static_cast<int>(piece.plainText().size());
    if (length == 0 && start == end) return;
    if (undoable) keepUndo(s);
    s.doc.replace(start, end, piece);
    s.modified = true;
    moveSelection(s, start + length, start + length);
    s.insertion.reset();
    invalidateLayout(hwnd, s);
    notifySelection(hwnd, s);
    textChanged(hwnd, s);
}

void replaceAll(HWND hwnd, RichEditState& s, const RichText& piece, bool quiet) {
    RichText kept = piece;
    if (static_cast<int>(kept.plainText().size()) > s.limit) truncate(kept, s.limit);
    s.doc.replace(0, s.doc.length(), kept);
    s.doc.setAlignment(0, s.doc.paragraphCount() - 1, Alignment::Left);
    for (int p = 0; p < s.doc.paragraphCount() && p < static_cast<int>(kept.paragraphs.size()); ++p)
        s.doc.setAlignment(p, p, kept.paragraphs[static_cast<size_t>(p)]);
    s.anchor = s.caret = 0;
    s.insertion.reset();
    s.firstLine = 0;
    s.undo.reset();
    s.modified = false;
    invalidateLayout(hwnd, s);
    notifySelection(hwnd, s);
    textChanged(hwnd, s, quiet);
}

namespace {

RichText plainPiece(const RichEditState& s, const std::string& text) {
    RichText piece;
    piece.append(normalizeBreaks(text), insertionFormat(s));
    size_t breaks = 0;
    const std::string& all = piece.runs.empty() ? std::string() : piece.runs[0].text;
    for (size_t at = all.find("\r\n"); at != std::string::npos; at = all.find("\r\n", at + 2)) ++breaks;
    Alignment align = s.doc.alignment(s.doc.paragraphAt(selStart(s)));
    piece.paragraphs.assign(breaks + 1, align);
    return piece;
}

bool protectedRange(const RichEditState& s, int start, int end) {
    if (start < end) {
        for (int i = start; i < end; ++i)
            if (s.doc.formatAt(i).effects & kProtected) return true;
        return false;
    }
    // Typing inside a protected run changes it; at its edge it does not.
    if (start == 0 || start >= s.doc.length()) return false;
    return (s.doc.formatAt(start - 1).effects & kProtected) && (s.doc.formatAt(start).effects & kProtected);
}

// Asks the parent before a change of [start, end) that touches protected text.
bool mayChange(HWND hwnd, RichEditState& s, int start, int end, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!(s.eventMask & ENM_PROTECTED) || !protectedRange(s, start, end)) return true;
    ENPROTECTED info{};
    info.msg = msg;
    info.wParam = wParam;
    info.lParam = lParam;
    info.chrg = CHARRANGE{selStart(s), selEnd(s)};
    return controls::notifyParent(hwnd, EN_PROTECTED, &info.nmhdr) == 0;
}

bool maySelection(HWND hwnd, RichEditState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    return mayChange(hwnd, s, selStart(s), selEnd(s), msg, wParam, lParam);
}

std::string selectedText(const RichEditState& s) {
    return s.doc.text().substr(static_cast<size_t>(selStart(s)), static_cast<size_t>(selEnd(s) - selStart(s)));
}

void copySelection(HWND hwnd, const RichEditState& s) {
    copyToClipboard(hwnd, s, selStart(s), selEnd(s));
}

void clearSelection(HWND hwnd, RichEditState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (readOnly(hwnd) || s.anchor == s.caret) return;
    if (!maySelection(hwnd, s, msg, wParam, lParam)) return;
    replaceSelection(hwnd, s, plainPiece(s, ""), true);
}

void paste(HWND hwnd, RichEditState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (readOnly(hwnd)) return;
    ClipboardContent content = readClipboard(hwnd, s.doc.defaultFormat());
    RichText piece = content.rich ? std::move(*content.rich) : plainPiece(s, content.text);
    std::string all = piece.plainText();
    if (all.empty()) return;
    // A single-line control takes the first line only.
    if (!multiLine(hwnd)) truncate(piece, static_cast<int>(std::min(all.find("\r\n"), all.size())));
    if (!maySelection(hwnd, s, msg, wParam, lParam)) return;
    replaceSelection(hwnd, s, std::move(piece), true);
}

void undo(HWND hwnd, RichEditState& s) {
    if (!s.undo || readOnly(hwnd)) return;
    Snapshot previous{s.doc, s.anchor, s.caret};
    s.doc = s.undo->doc;
    s.anchor = s.undo->anchor;
    s.caret = s.undo->caret;
    s.undo = std::move(previous);
    s.insertion.reset();
    s.modified = true;
    invalidateLayout(hwnd, s);
    notifySelection(hwnd, s);
    textChanged(hwnd, s);
}

bool isWordChar(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || std::isalnum(b) || c == '_';
}

int wordStart(const std::string& text, int at) {
    while (at > 0 && text[static_cast<size_t>(at) - 1] == ' ') --at;
    while (at > 0 && isWordChar(text[static_cast<size_t>(at) - 1])) --at;
    return at;
}

int wordEnd(const std::string& text, int at) {
    int length = static_cast<int>(text.size());
    while (at < length && isWordChar(text[static_cast<size_t>(at)])) ++at;
    while (at < length && text[static_cast<size_t>(at)] == ' ') ++at;
    return at;
}

int stepLeft(const RichEditState& s, int at) {
    if (at >= 2 && s.doc.text().compare(static_cast<size_t>(at) - 2, 2, "\r\n") == 0) return at - 2;
    return std::max(0, at - 1);
}

int stepRight(const RichEditState& s, int at) {
    if (s.doc.text().compare(static_cast<size_t>(at), 2, "\r\n") == 0) return at + 2;
    return std::min(s.doc.length(), at + 1);
}

void typeChar(HWND hwnd, RichEditState& s, char c, WPARAM wParam, LPARAM lParam) {
    switch (c) {
    case 0x01: setSelection(hwnd, s, 0, s.doc.length()); return; // Ctrl+A
    case 0x03: copySelection(hwnd, s); return;                            // Ctrl+C
    case 0x16: paste(hwnd, s, WM_CHAR, wParam, lParam); return;     // Ctrl+V
    case 0x18:                                                      // Ctrl+X
        copySelection(hwnd, s);
        clearSelection(hwnd, s, WM_CHAR, wParam, lParam);
        return;
    case 0x1A: undo(hwnd, s); return; // Ctrl+Z
    default: break;
    }
    if (readOnly(hwnd)) return;
    if (c == '\b') {
        int start = selStart(s);
        int end = selEnd(s);
        if (start == end) start = stepLeft(s, start);
        if (start == end) return;
        if (!mayChange(hwnd, s, start, end, WM_CHAR, wParam, lParam)) return;
        moveSelection(s, start, end);
        replaceSelection(hwnd, s, plainPiece(s, ""), true);
        return;
    }
    std::string text;
    if (c == '\r' || c == '\n') {
        if (!multiLine(hwnd)) return;
        text = "\r\n";
    } else if (c == '\t') {
        text = "\t";
    } else if (static_cast<unsigned char>(c) < 0x20) {
        return;
    } else {
        text = std::string(1, c);
    }
    if (!maySelection(hwnd, s, WM_CHAR, wParam, lParam)) return;
    replaceSelection(hwnd, s, plainPiece(s, text), true);
}

void moveCaret(HWND hwnd, RichEditState& s, int to, bool extend) {
    to = s.doc.snap(to);
    setSelection(hwnd, s, extend ? s.anchor : to, to);
    scrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void keyDown(HWND hwnd, RichEditState& s, int vk, WPARAM wParam, LPARAM lParam) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    const auto& lines = layout(hwnd, s);
    int row = lineOfIndex(lines, s.caret);
    const LayoutLine& line = lines[static_cast<size_t>(row)];
    switch (vk) {
    case VK_LEFT: {
        int to = control ? wordStart(s.doc.text(), s.caret) : stepLeft(s, s.caret);
        if (to == s.caret) to = stepLeft(s, s.caret); // a paragraph end counts as a word
        if (!shift && !control && s.anchor != s.caret) to = selStart(s);
        moveCaret(hwnd, s, to, shift);
        break;
    }
    case VK_RIGHT: {
        int to = control ? wordEnd(s.doc.text(), s.caret) : stepRight(s, s.caret);
        if (to == s.caret) to = stepRight(s, s.caret);
        if (!shift && !control && s.anchor != s.caret) to = selEnd(s);
        moveCaret(hwnd, s, to, shift);
        break;
    }
    case VK_HOME: moveCaret(hwnd, s, control ? 0 : line.start, shift); break;
    case VK_END: moveCaret(hwnd, s, control ? s.doc.length() : line.end, shift); break;
    case VK_UP:
    case VK_DOWN: {
        int target = std::clamp(row + (vk == VK_UP ? -1 : 1), 0, static_cast<int>(lines.size()) - 1);
        POINT at = pointFromPosition(hwnd, s, s.caret);
        const LayoutLine& to = lines[static_cast<size_t>(target)];
        RECT area = textArea(hwnd);
        int y = area.top + to.top - lines[static_cast<size_t>(s.firstLine)].top;
        moveCaret(hwnd, s, positionFromPoint(hwnd, s, at.x, y, true), shift);
        break;
    }
    case VK_DELETE: {
        if (readOnly(hwnd)) break;
        if (shift) {
            copySelection(hwnd, s);
            clearSelection(hwnd, s, WM_KEYDOWN, wParam, lParam);
            break;
        }
        int start = selStart(s);
        int end = selEnd(s);
        if (start == end) end = stepRight(s, start);
        if (start == end) break;
        if (!mayChange(hwnd, s, start, end, WM_KEYDOWN, wParam, lParam)) break;
        moveSelection(s, start, end);
        replaceSelection(hwnd, s, plainPiece(s, ""), true);
        break;
    }
    case VK_INSERT:
        if (control) copySelection(hwnd, s);
        if (shift) paste(hwnd, s, WM_KEYDOWN, wParam, lParam);
        break;
    default: break;
    }
}

bool keyMessage(UINT msg) {
    return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN ||
           msg == WM_SYSKEYUP || msg == WM_SYSCHAR;
}

bool mouseMessage(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSEWHEEL;
}

// EN_MSGFILTER: the parent may swallow the input (non-zero) or change it.
bool filterInput(HWND hwnd, RichEditState& s, UINT& msg, WPARAM& wParam, LPARAM& lParam) {
    bool wanted = (keyMessage(msg) && (s.eventMask & ENM_KEYEVENTS)) ||
                  (mouseMessage(msg) && (s.eventMask & ENM_MOUSEEVENTS));
    if (!wanted) return true;
    MSGFILTER filter{};
    filter.msg = msg;
    filter.wParam = wParam;
    filter.lParam = lParam;
    if (controls::notifyParent(hwnd, EN_MSGFILTER, &filter.nmhdr) != 0) return false;
    msg = filter.msg;
    wParam = filter.wParam;
    lParam = filter.lParam;
    return true;
}

// ----- messages -----

LRESULT getSel(const RichEditState& s, WPARAM wParam, LPARAM lParam) {
    if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(selStart(s));
    if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(selEnd(s));
    if (selStart(s) > 0xFFFF || selEnd(s) > 0xFFFF) return -1;
    return MAKELRESULT(selStart(s), selEnd(s));
}

// EM_SETSEL and EM_EXSETSEL: (0, -1) selects everything, a start of -1 removes the selection.
void setSelRange(HWND hwnd, RichEditState& s, LONG start, LONG end) {
    int length = s.doc.length();
    if (start == -1) {
        setSelection(hwnd, s, selEnd(s), selEnd(s));
    } else {
        if (start < 0 || start > length) start = length;
        if (end < 0 || end > length) end = length;
        setSelection(hwnd, s, start, end);
    }
    scrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT getTextRange(const RichEditState& s, TEXTRANGE* range) {
    if (!range || !range->lpstrText) return 0;
    int length = s.doc.length();
    LONG start = range->chrg.cpMin;
    LONG end = range->chrg.cpMax == -1 ? length : range->chrg.cpMax;
    range->lpstrText[0] = '\0';
    if (start < 0 || start > length || end < start) return 0;
    end = std::min<LONG>(end, length);
    size_t count = static_cast<size_t>(end - start);
    memcpy(range->lpstrText, s.doc.text().data() + start, count);
    range->lpstrText[count] = '\0';
    return static_cast<LRESULT>(count);
}

LRESULT findText(const RichEditState& s, WPARAM flags, FINDTEXT* find, CHARRANGE* found) {
    if (found) *found = CHARRANGE{-1, -1};
    if (!find || !find->lpstrText || !*find->lpstrText) return -1;
    const std::string& text = s.doc.text();
    std::string needle = find->lpstrText;
    int length = s.doc.length();
    LONG from = std::clamp<LONG>(find->chrg.cpMin, 0, length);
    LONG to = find->chrg.cpMax < 0 ? length : std::min<LONG>(find->chrg.cpMax, length);
    auto same = [&](char a, char b) {
        if (flags & FR_MATCHCASE) return a == b;
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    int n = static_cast<int>(needle.size());
    for (int at = from; at + n <= to; ++at) {
        bool match = true;
        for (int i = 0; i < n && match; ++i) match = same(text[static_cast<size_t>(at + i)], needle[static_cast<size_t>(i)]);
        if (!match) continue;
        if (flags & FR_WHOLEWORD) {
            bool before = at > 0 && isWordChar(text[static_cast<size_t>(at) - 1]);
            bool after = at + n < length && isWordChar(text[static_cast<size_t>(at + n)]);
            if (before || after) continue;
        }
        if (found) *found = CHARRANGE{at, at + n};
        return at;
    }
    return -1;
}

// Copies a line with its paragraph end, unterminated; when nothing is copied the buffer gets a
// lone terminator instead.
LRESULT getLine(HWND hwnd, RichEditState& s, int row, char* buffer) {
    if (!buffer) return 0;
    const auto& lines = layout(hwnd, s);
    WORD size;
    memcpy(&size, buffer, sizeof size);
    int count = 0;
    if (row >= 0 && row < static_cast<int>(lines.size())) {
        const LayoutLine& line = lines[static_cast<size_t>(row)];
        count = std::min<int>(size, line.next - line.start);
        memcpy(buffer, s.doc.text().data() + line.start, static_cast<size_t>(count));
    }
    if (count == 0) buffer[0] = '\0';
    return count;
}

LRESULT posFromChar(HWND hwnd, RichEditState& s, WPARAM wParam, LPARAM lParam) {
    // Rich edit 1.0 passes a POINTL to fill and the position; the edit form (position in wParam,
    // the point as the answer) is taken when wParam cannot be a pointer.
    bool editForm = wParam < 0x10000;
    int index = static_cast<int>(editForm ? wParam : lParam);
    if (index < 0 || index > s.doc.length()) return -1;
    POINT p = pointFromPosition(hwnd, s, index);
    if (editForm) return MAKELRESULT(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    auto* out = reinterpret_cast<POINTL*>(wParam);
    out->x = p.x;
    out->y = p.y;
    return 0;
}

LRESULT setOptions(HWND hwnd, RichEditState& s, WPARAM op, LPARAM lParam) {
    auto value = static_cast<DWORD>(lParam);
    switch (op) {
    case ECOOP_SET: s.options = value; break;
    case ECOOP_OR: s.options |= value; break;
    case ECOOP_AND: s.options &= value; break;
    case ECOOP_XOR: s.options ^= value; break;
    default: return 0;
    }
    controls::setReadOnly(hwnd, s.options & ECO_READONLY);
    return s.options;
}

DWORD currentOptions(HWND hwnd, const RichEditState& s) {
    DWORD options = s.options & ~ECO_READONLY;
    if (readOnly(hwnd)) options |= ECO_READONLY;
    return options;
}

bool editMessage(HWND hwnd, RichEditState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT r = 0;
    switch (msg) {
    case EM_GETSEL: r = getSel(s, wParam, lParam); break;
    case EM_SETSEL: setSelRange(hwnd, s, static_cast<LONG>(wParam), static_cast<LONG>(lParam)); break;
    case EM_EXGETSEL:
        if (lParam) *reinterpret_cast<CHARRANGE*>(lParam) = CHARRANGE{selStart(s), selEnd(s)};
        break;
    case EM_EXSETSEL:
        if (lParam) {
            const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
            setSelRange(hwnd, s, range->cpMin, range->cpMax);
        }
        r = selEnd(s);
        break;
    case EM_REPLACESEL: {
        std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (!multiLine(hwnd)) text = text.substr(0, text.find_first_of("\r\n"));
        if (!maySelection(hwnd, s, msg, wParam, lParam)) break;
        replaceSelection(hwnd, s, plainPiece(s, text), wParam != 0);
        break;
    }
    case EM_GETSELTEXT: {
        std::string text = selectedText(s);
        if (lParam) {
            memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        }
        r = static_cast<LRESULT>(text.size());
        break;
    }
    case EM_SELECTIONTYPE:
        r = selStart(s) == selEnd(s) ? SEL_EMPTY : selEnd(s) - selStart(s) == 1 ? SEL_TEXT : SEL_TEXT | SEL_MULTICHAR;
        break;
    case EM_GETTEXTRANGE: r = getTextRange(s, reinterpret_cast<TEXTRANGE*>(lParam)); break;
    case EM_FINDTEXT: r = findText(s, wParam, reinterpret_cast<FINDTEXT*>(lParam), nullptr); break;
    case EM_FINDTEXTEX: {
        auto* find = reinterpret_cast<FINDTEXTEX*>(lParam);
        if (!find) {
            r = -1;
            break;
        }
        FINDTEXT plain{find->chrg, find->lpstrText};
        r = findText(s, wParam, &plain, &find->chrgText);
        break;
    }
    case EM_LIMITTEXT: s.limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 65536; break;
    case EM_EXLIMITTEXT:
        s.limit = lParam > 0 ? static_cast<int>(std::min<LPARAM>(lParam, 0x7FFFFFFE)) : 65536;
        break;
    case EM_GETLIMITTEXT: r = s.limit; break;
    case EM_SETREADONLY:
        controls::setReadOnly(hwnd, wParam != 0);
        r = TRUE;
        break;
    case EM_GETMODIFY: r = s.modified; break;
    case EM_SETMODIFY: s.modified = wParam != 0; break;
    case EM_CANUNDO: r = s.undo.has_value() && !readOnly(hwnd); break;
    case EM_UNDO: undo(hwnd, s); r = TRUE; break;
    case EM_EMPTYUNDOBUFFER: s.undo.reset(); break;
    case EM_CANPASTE: r = !readOnly(hwnd) && canPaste(static_cast<UINT>(wParam)); break;
    case EM_HIDESELECTION:
        s.hideSelection = wParam != 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case EM_SETEVENTMASK:
        r = s.eventMask;
        s.eventMask = static_cast<DWORD>(lParam);
        break;
    case EM_GETEVENTMASK: r = s.eventMask; break;
    case EM_SETOPTIONS: r = setOptions(hwnd, s, wParam, lParam); break;
    case EM_GETOPTIONS: r = currentOptions(hwnd, s); break;
    case EM_SETBKGNDCOLOR: {
        r = s.background ? *s.background : GetSysColor(COLOR_WINDOW);
        if (wParam) s.background.reset();
        else s.background = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    }
    case EM_SETTARGETDEVICE:
        s.noWrap = lParam == 1;
        invalidateLayout(hwnd, s);
        r = TRUE;
        break;
    case EM_REQUESTRESIZE:
        if (s.eventMask & ENM_REQUESTRESIZE) {
            REQRESIZE request{};
            GetClientRect(hwnd, &request.rc);
            const auto& lines = layout(hwnd, s);
            request.rc.bottom = request.rc.top + lines.back().top + lines.back().height + 2 * kMargin;
            controls::notifyParent(hwnd, EN_REQUESTRESIZE, &request.nmhdr);
        }
        break;
    case EM_GETLINECOUNT: r = static_cast<LRESULT>(layout(hwnd, s).size()); break;
    case EM_GETFIRSTVISIBLELINE: layout(hwnd, s); r = s.firstLine; break;
    case EM_LINESCROLL: r = lineScroll(hwnd, s, static_cast<int>(static_cast<LONG>(lParam))); break;
    case EM_SCROLL: r = scrollMessage(hwnd, s, LOWORD(wParam)); break;
    case EM_SCROLLCARET: scrollToCaret(hwnd, s); InvalidateRect(hwnd, nullptr, TRUE); r = TRUE; break;
    case EM_LINEINDEX: {
        const auto& lines = layout(hwnd, s);
        int row = static_cast<int>(static_cast<LONG>(wParam));
        if (row == -1) row = lineOfIndex(lines, s.caret);
        r = row >= 0 && row < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(row)].start : -1;
        break;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
        auto index = static_cast<LONG>(msg == EM_LINEFROMCHAR ? static_cast<LONG>(wParam) : static_cast<LONG>(lParam));
        r = lineOfIndex(layout(hwnd, s), index < 0 ? selStart(s) : std::min<int>(index, s.doc.length()));
        break;
    }
    case EM_LINELENGTH: {
        const auto& lines = layout(hwnd, s);
        auto index = static_cast<LONG>(wParam);
        if (index < 0 && selStart(s) != selEnd(s)) {
            // The characters left unselected on the lines the selection touches.
            const LayoutLine& first = lines[static_cast<size_t>(lineOfIndex(lines, selStart(s)))];
            const LayoutLine& last = lines[static_cast<size_t>(lineOfIndex(lines, selEnd(s)))];
            r = (selStart(s) - first.start) + std::max(0, last.end - selEnd(s));
            break;
        }
        const LayoutLine& line = lines[static_cast<size_t>(lineOfIndex(lines, index < 0 ? s.caret : index))];
        r = line.end - line.start;
        break;
    }
    case EM_GETLINE: r = getLine(hwnd, s, static_cast<int>(wParam), reinterpret_cast<char*>(lParam)); break;
    case EM_GETRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = textArea(hwnd);
        break;
    case EM_POSFROMCHAR: r = posFromChar(hwnd, s, wParam, lParam); break;
    case EM_CHARFROMPOS: {
        const auto* p = reinterpret_cast<const POINTL*>(lParam);
        r = p ? positionFromPoint(hwnd, s, p->x, p->y, false) : 0;
        break;
    }
    default: return false;
    }
    *result = r;
    return true;
}

LRESULT setText(HWND hwnd, RichEditState& s, const char* text) {
    RichText piece;
    piece.append(normalizeBreaks(text ? text : ""), s.doc.defaultFormat());
    size_t breaks = 0;
    std::string all = piece.plainText();
    for (size_t at = all.find("\r\n"); at != std::string::npos; at = all.find("\r\n", at + 2)) ++breaks;
    piece.paragraphs.assign(breaks + 1, Alignment::Left);
    // A multi-line control is quiet about text its program sets.
    replaceAll(hwnd, s, piece, multiLine(hwnd));
    return TRUE;
}

LRESULT input(HWND hwnd, RichEditState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!filterInput(hwnd, s, msg, wParam, lParam)) return 0;
    switch (msg) {
    case WM_CHAR: typeChar(hwnd, s, static_cast<char>(wParam), wParam, lParam); return 0;
    case WM_KEYDOWN: keyDown(hwnd, s, static_cast<int>(wParam), wParam, lParam); return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        SetCapture(hwnd);
        s.selecting = true;
        int at = positionFromPoint(hwnd, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true);
        moveCaret(hwnd, s, at, (wParam & MK_SHIFT) != 0);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        // The word under the pointer with the spaces after it.
        int at = positionFromPoint(hwnd, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), false);
        const std::string& text = s.doc.text();
        int start = at;
        while (start > 0 && isWordChar(text[static_cast<size_t>(start) - 1])) --start;
        setSelection(hwnd, s, start, wordEnd(text, at));
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.selecting && GetCapture() == hwnd && (wParam & MK_LBUTTON)) {
            int at = positionFromPoint(hwnd, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true);
            if (at != s.caret) moveCaret(hwnd, s, at, true);
        }
        return 0;
    case WM_LBUTTONUP:
        s.selecting = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_MOUSEWHEEL:
        lineScroll(hwnd, s, -3 * static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA);
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK richEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = controls::trackState<RichEditState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (editMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    if (formatMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    if (keyMessage(msg) || mouseMessage(msg)) return input(hwnd, *s, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        s->scrollBar = (cs->style & WS_VSCROLL) && (cs->style & ES_MULTILINE);
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && *cs->lpszName) {
            RichText piece;
            piece.append(normalizeBreaks(cs->lpszName), s->doc.defaultFormat());
            s->doc.replace(0, 0, piece);
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_SETTEXT: return setText(hwnd, *s, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
        return static_cast<LRESULT>(copyTextOut(s->doc.text(), reinterpret_cast<char*>(lParam), wParam));
    case WM_GETTEXTLENGTH: return s->doc.length();
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (multiLine(hwnd)) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS:
        s->focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        controls::notifyCommand(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        s->selecting = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        controls::notifyCommand(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_CUT:
        copySelection(hwnd, *s);
        clearSelection(hwnd, *s, msg, wParam, lParam);
        return 0;
    case WM_COPY: copySelection(hwnd, *s); return 0;
    case WM_PASTE: paste(hwnd, *s, msg, wParam, lParam); return 0;
    case WM_CLEAR: clearSelection(hwnd, *s, msg, wParam, lParam); return 0;
    case WM_UNDO: undo(hwnd, *s); return TRUE;
    case WM_VSCROLL: return scrollMessage(hwnd, *s, LOWORD(wParam));
    case WM_SIZE:
        invalidateLayout(hwnd, *s);
        scrollToCaret(hwnd, *s);
        return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1; // painting fills the whole control
    case WM_PAINT: paint(hwnd, *s); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Registered with the layer's other controls; LoadLibrary("riched32.dll") resolves to the layer.
const bool kRegistered = controls::registerControlClass(RICHEDIT_CLASSA, richEditProc, CS_DBLCLKS, IDC_IBEAM);

} // namespace
} // namespace platform::ui::richedit
