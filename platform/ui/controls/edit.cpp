// The EDIT class: single- and multi-line text fields. The text, the selection (an anchor and the
// caret) and one level of undo live in the control; lines break at "\r\n" and, in a multi-line
// field without ES_AUTOHSCROLL, wherever a word no longer fits. Changes made by the user or by
// EM_REPLACESEL tell the parent EN_UPDATE, then EN_CHANGE, through WM_COMMAND. The caret blinks
// at GetCaretBlinkTime on the layer clock while the field has the focus.
#include "base/text_out.h"
#include "ui/controls/control.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::ui::controls {
namespace {

// This limit applies until EM_LIMITTEXT replaces it; a zero wParam there means 0x7FFFFFFE.
constexpr int kDefaultLimit = 32767;
constexpr int kDefaultMargin = 1;
// WM_TIMER matches this id, so any other timer id goes on to DefWindowProc.
constexpr UINT_PTR kBlinkTimer = 0xCA7E;

// A piece of the text between breaks. Both indices are into EditState::text. After a hard break
// the next line starts length + 2 further on, skipping "\r\n". After a wrap it starts right at
// start + length.
struct Line {
    int start;  // index of the first character
    int length; // characters shown, without the line break
};

// anchor and caret are byte indices into text, from 0 to its size. The selection lies between them
// whichever is larger, and it is empty when they are equal.
struct EditState : ControlState {
    std::string text;
    int anchor = 0;
    int caret = 0;
    int limit = kDefaultLimit;
    // Set by every edit and by undo. setText and EM_SETMODIFY clear it.
    bool modified = false;
    // One level of undo, as a text field keeps it: at `undoAt`, `undoInserted` characters came
    // in where `undoDeleted` was. Typing on at the end of that run, or deleting next to it, grows
    // the same step, so one undo takes back a whole word typed or erased.
    bool canUndo = false;
    // The index in text where the remembered step begins.
    int undoAt = 0;
    // How many characters of the current text the step put in, starting at undoAt.
    int undoInserted = 0;
    // The text the step removed, which undo puts back.
    std::string undoDeleted;
    int leftMargin = kDefaultMargin;
    int rightMargin = kDefaultMargin;
    bool caretOn = true; // the blinking caret's phase
    // Zero means the field shows its real text.
    char passwordChar = 0;
    // The layout line drawn at the top. It is used only by multi-line fields.
    int firstLine = 0;
    // How many pixels the text is shifted left so the caret stays in view.
    int xOffset = 0;
    bool focused = false;
    bool scrollBar = false; // made with WS_VSCROLL: the bar comes and goes with the need
};


// The lower end of the selection, whichever of anchor and caret is smaller.
int selStart(const EditState& s) {
    return std::min(s.anchor, s.caret);
}
int selEnd(const EditState& s) {
    return std::max(s.anchor, s.caret);
}

// What the field shows: the password character instead of each character when it has one.
std::string shown(const EditState& s, const std::string& text) {
    // The mask has the same length as the text, so every byte index maps to the same position in
    // what is shown and measured.
    if (!s.passwordChar) return text;
    return std::string(text.size(), s.passwordChar);
}

// Measures text in the control's font through one DC for a whole layout or paint.
class Measure {
public:
    // The DC is held for the object's whole lifetime, and the destructor restores the font and
    // releases the DC. Keep a Measure within one handler. The height falls back to 13 pixels when
    // the metrics come back empty.
    Measure(HWND hwnd, const EditState& s) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
        old_ = SelectObject(dc_, fontOf(s));
        TEXTMETRIC tm{};
        GetTextMetrics(dc_, &tm);
        height_ = tm.tmHeight > 0 ? tm.tmHeight : 13;
    }
    ~Measure() {
        SelectObject(dc_, old_);
        ReleaseDC(hwnd_, dc_);
    }
    int width(const char* text, int length) const {
        // Empty or negative lengths measure as 0 without calling GDI.
        if (length <= 0) return 0;
        SIZE size{};
        GetTextExtentPoint32(dc_, text, length, &size);
        return size.cx;
    }
    int height() const { return height_; }

private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ old_;
    int height_ = 13;
};

// Example: a client area 100 pixels wide with both margins 1 gives left 1 and right 99. Margins
// wider than the field collapse it to zero width rather than a negative one.
RECT textArea(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    if (auto* s = stateOf<EditState>(hwnd)) {
        r.left += s->leftMargin;
        r.right -= s->rightMargin;
        if (r.right < r.left) r.right = r.left;
    }
    // A single-line field starts its text one pixel lower.
    if (!multiLine(hwnd)) r.top += 1;
    return r;
}

// Splits one hard line into the pieces that fit `width` pixels, breaking after spaces.
void wrapInto(std::vector<Line>& out, const std::string& text, int start, int length, int width,
              const Measure& m) {
    // Stops as soon as the rest fits. fit is the longest prefix within width, but at least 1, so a
    // character wider than the field still makes progress. The cut goes after the last space
    // inside fit and keeps that space on the line; with no space, the word is broken at fit.
    // Example: if "one two three" fits 9 characters, it is cut after the space at index 7, giving
    // "one two " and "three".
    while (length > 0) {
        if (m.width(text.data() + start, length) <= width) break;
        int fit = 1;
        while (fit < length && m.width(text.data() + start, fit + 1) <= width) ++fit;
        int cut = fit;
        for (int i = fit; i > 0; --i) {
            if (text[start + i - 1] == ' ') {
                cut = i;
                break;
            }
        }
        out.push_back(Line{start, cut});
        start += cut;
        length -= cut;
    }
    // The remainder is always pushed, even when empty, so every hard line yields at least one Line
    // and layout never returns an empty vector.
    out.push_back(Line{start, length});
}

std::vector<Line> layout(HWND hwnd, const EditState& s) {
    std::vector<Line> lines;
    // A single-line field is one line whatever it contains, including any "\r\n".
    if (!multiLine(hwnd)) {
        lines.push_back(Line{0, static_cast<int>(s.text.size())});
        return lines;
    }
    // Lines wrap only when ES_AUTOHSCROLL is absent.
    bool wrap = !(styleOf(hwnd) & ES_AUTOHSCROLL);
    RECT area = textArea(hwnd);
    // The width is at least 1, so a collapsed text area still wraps one character per line instead
    // of looping.
    int width = std::max<int>(1, area.right - area.left);
    std::string visible = shown(s, s.text);
    Measure m(hwnd, s);
    size_t start = 0;
    for (;;) {
        // Only the pair "\r\n" breaks a line; a lone '\r' or '\n' stays inside it.
        size_t brk = s.text.find("\r\n", start);
        size_t end = brk == std::string::npos ? s.text.size() : brk;
        int length = static_cast<int>(end - start);
        if (wrap)
            wrapInto(lines, visible, static_cast<int>(start), length, width, m);
        else
            lines.push_back(Line{static_cast<int>(start), length});
        if (brk == std::string::npos) break;
        start = brk + 2;
    }
    return lines;
}

int lineOf(const std::vector<Line>& lines, int index) {
    for (size_t i = lines.size(); i-- > 0;) {
        if (lines[i].start <= index) return static_cast<int>(i);
    }
    return 0;
}

int visibleLines(HWND hwnd, const EditState& s) {
    RECT area = textArea(hwnd);
    // Counts whole rows only, at least 1. Example: a 50-pixel area with a 13-pixel font gives 3.
    return std::max(1, static_cast<int>(area.bottom - area.top) / lineHeight(hwnd, fontOf(s)));
}

void syncRecordText(HWND hwnd, const EditState& s) {
    // Goes straight to DefWindowProc so the window's default text record matches text. Sending
    // WM_SETTEXT through editProc would reach setText and reset the field.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
}

void updateScrollBars(HWND hwnd, EditState& s) {
    // Only multi-line fields created with WS_VSCROLL keep a bar.
    if (!s.scrollBar) return;
    auto lines = layout(hwnd, s);
    setLineScrollBar(hwnd, static_cast<int>(lines.size()), visibleLines(hwnd, s), s.firstLine);
}

// Brings the caret into view: the first visible line of a multi-line field, the horizontal
// offset of a single-line one.
void scrollToCaret(HWND hwnd, EditState& s) {
    auto lines = layout(hwnd, s);
    int line = lineOf(lines, s.caret);
    if (multiLine(hwnd)) {
        int rows = visibleLines(hwnd, s);
        if (line < s.firstLine) s.firstLine = line;
        if (line >= s.firstLine + rows) s.firstLine = line - rows + 1;
        updateScrollBars(hwnd, s);
        return;
    }
    RECT area = textArea(hwnd);
    int width = area.right - area.left;
    Measure m(hwnd, s);
    std::string visible = shown(s, s.text);
    // Single-line case: x is the pixel width of the shown text before the caret. Past the right
    // edge, the view shifts just enough to show it. Left of the view, it jumps back a further
    // third of the width; for example width 90, x 20 and offset 50 give offset max(0, 20 − 30) =
    // 0.
    int x = m.width(visible.data(), s.caret);
    if (x - s.xOffset > width - 1) s.xOffset = x - width + 1;
    if (x < s.xOffset) s.xOffset = std::max(0, x - width / 3);
}

// Shows the caret at once and starts its blinking over, as after every key and click.
void restartBlink(HWND hwnd, EditState& s) {
    // The caret is made visible even without focus, so it shows at once when focus arrives.
    // INFINITE means no blinking: the timer stops and the caret stays on. SetTimer with the same
    // id replaces the running timer, which restarts its period.
    s.caretOn = true;
    if (!s.focused) return;
    UINT blink = GetCaretBlinkTime();
    if (blink == INFINITE)
        KillTimer(hwnd, kBlinkTimer);
    else
        SetTimer(hwnd, kBlinkTimer, blink, nullptr);
}

void blink(HWND hwnd, EditState& s) {
    // A tick that arrives after focus is lost stops the timer instead of toggling.
    if (!s.focused) {
        KillTimer(hwnd, kBlinkTimer);
        return;
    }
    s.caretOn = !s.caretOn;
    InvalidateRect(hwnd, nullptr, FALSE);
}

// Order matters: the text record is updated first. EN_UPDATE goes out before the view scrolls and
// is invalidated, and EN_CHANGE after. With notify false, neither is sent.
void changed(HWND hwnd, EditState& s, bool notify) {
    syncRecordText(hwnd, s);
    if (notify) notifyCommand(hwnd, EN_UPDATE);
    scrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify) notifyCommand(hwnd, EN_CHANGE);
}

// Notes that `deleted` at `start` is being replaced by `inserted` characters: a step of its own,
// or more of the step before when it carries on where that one left off.
void rememberUndo(EditState& s, int start, const std::string& deleted, int inserted) {
    // A step can grow only if one exists and this change is a pure insertion or a pure deletion.
    // Typing example: 3 characters went in at 5, and typing at 8 makes undoInserted 4. A deletion
    // followed by typing at the same place also joins, since undoInserted was 0.
    bool grows = s.canUndo && deleted.empty() == (inserted > 0);
    if (grows && inserted > 0 && start == s.undoAt + s.undoInserted) {
        s.undoInserted += inserted; // typing on
        return;
    }
    // Deletions extend only a step that inserted nothing. Backspace example: a step deleted at 5,
    // and removing one character at 4 prepends it and moves undoAt to 4. Delete example: removing
    // at 5 again appends. Anything else starts a new step.
    if (grows && inserted == 0 && s.undoInserted == 0) {
        int length = static_cast<int>(deleted.size());
        if (start + length == s.undoAt) { // Backspace on
            s.undoDeleted.insert(0, deleted);
            s.undoAt = start;
            return;
        }
        if (start == s.undoAt) { // Delete on
            s.undoDeleted += deleted;
            return;
        }
    }
    s.canUndo = true;
    s.undoAt = start;
    s.undoInserted = inserted;
    s.undoDeleted = deleted;
}

// undoAt is left as it is; canUndo false makes it irrelevant.
void emptyUndo(EditState& s) {
    s.canUndo = false;
    s.undoInserted = 0;
    s.undoDeleted.clear();
}

// Filters typed or pasted text for the style: ES_NUMBER takes digits only, case styles fold.
bool acceptable(HWND hwnd, std::string& text) {
    DWORD style = styleOf(hwnd);
    // A single-line field keeps only the text before its first '\r' or '\n'.
    if (!multiLine(hwnd)) {
        size_t brk = text.find_first_of("\r\n");
        if (brk != std::string::npos) text.resize(brk);
    }
    for (char& c : text) {
        // ES_NUMBER rejects the whole text if any character is not a digit; for example "12a"
        // returns false. If both case styles are set, lower case is applied last and wins.
        if ((style & ES_NUMBER) && (c < '0' || c > '9')) return false;
        if (style & ES_UPPERCASE) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (style & ES_LOWERCASE) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return true;
}

// Puts `text` in place of the selection. Honours the length limit (the parent hears EN_MAXTEXT
// when text had to be cut); returns whether anything changed.
bool replaceSelection(HWND hwnd, EditState& s, std::string text, bool undoable, bool notify) {
    // room is the limit minus the length the text will have once the selection is removed.
    // Example: limit 10, text 8 and a 2-character selection give room 4, so "abcdef" is cut to
    // "abcd" and EN_MAXTEXT is sent. A limit below the current length makes room negative, and the
    // insertion becomes empty.
    int start = selStart(s);
    int end = selEnd(s);
    int room = s.limit - (static_cast<int>(s.text.size()) - (end - start));
    if (static_cast<int>(text.size()) > room) {
        text.resize(static_cast<size_t>(std::max(0, room)));
        if (notify) notifyCommand(hwnd, EN_MAXTEXT);
        if (text.empty() && start == end) return false;
    }
    // Inserting nothing over an empty selection is no change: nothing is sent, and the undo step
    // is kept.
    if (text.empty() && start == end) return false;
    if (undoable)
        rememberUndo(s, start, s.text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)),
                     static_cast<int>(text.size()));
    else
        emptyUndo(s); // the step before no longer fits the text
    s.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
    // The selection collapses to just after the inserted text.
    s.anchor = s.caret = start + static_cast<int>(text.size());
    s.modified = true;
    changed(hwnd, s, notify);
    return true;
}

// Clamps both ends into the text. It neither scrolls to the caret nor notifies.
void setSelection(HWND hwnd, EditState& s, int anchor, int caret) {
    int length = static_cast<int>(s.text.size());
    s.anchor = std::clamp(anchor, 0, length);
    s.caret = std::clamp(caret, 0, length);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void copySelection(const EditState& s) {
    // A password field never copies, and an empty selection leaves the clipboard untouched.
    if (s.passwordChar || s.anchor == s.caret) return;
    setClipboardText(s.text.substr(static_cast<size_t>(selStart(s)),
                                   static_cast<size_t>(selEnd(s) - selStart(s))));
}

void clearSelection(HWND hwnd, EditState& s) {
    // Read-only fields and empty selections are left alone; otherwise the deletion is undoable and
    // notifies.
    if (readOnly(hwnd) || s.anchor == s.caret) return;
    replaceSelection(hwnd, s, std::string(), true, true);
}

void paste(HWND hwnd, EditState& s) {
    if (readOnly(hwnd)) return;
    // Pasted text goes through the same filter as typing, and the length limit is applied in
    // replaceSelection.
    std::string text = clipboardText(hwnd);
    if (text.empty()) return;
    if (!acceptable(hwnd, text)) {
        MessageBeep(MB_OK);
        return;
    }
    replaceSelection(hwnd, s, text, true, true);
}

// Puts back what the last step replaced, which selects it; the undo step becomes the way back,
// so a second undo redoes.
void undo(HWND hwnd, EditState& s) {
    // Example: typing "abc" at 5 made a step that inserted 3 and deleted nothing. Undo removes
    // "abc" and leaves undoInserted 0 and undoDeleted "abc". A second undo puts "abc" back and
    // selects 5..8. The clamps keep substr and replace within the current text.
    if (!s.canUndo || readOnly(hwnd)) return;
    int length = static_cast<int>(s.text.size());
    int at = std::clamp(s.undoAt, 0, length);
    int inserted = std::clamp(s.undoInserted, 0, length - at);
    std::string removed = s.text.substr(static_cast<size_t>(at), static_cast<size_t>(inserted));
    s.text.replace(static_cast<size_t>(at), static_cast<size_t>(inserted), s.undoDeleted);
    s.undoInserted = static_cast<int>(s.undoDeleted.size());
    s.undoDeleted = removed;
    s.undoAt = at;
    s.anchor = at;
    s.caret = at + s.undoInserted;
    s.modified = true;
    changed(hwnd, s, true);
}

// Ctrl+letter combinations arrive as control codes. Select-all and copy are handled before the
// read-only check, so they work in read-only fields; paste and undo check read-only themselves.
void typeChar(HWND hwnd, EditState& s, char c) {
    switch (c) {
    case 0x01: setSelection(hwnd, s, 0, static_cast<int>(s.text.size())); return; // Ctrl+A
    case 0x03: copySelection(s); return;                                       // Ctrl+C
    case 0x16: paste(hwnd, s); return;                                         // Ctrl+V
    case 0x18:                                                                 // Ctrl+X
        if (s.passwordChar) return;
        copySelection(s);
        clearSelection(hwnd, s);
        return;
    case 0x1A: undo(hwnd, s); return; // Ctrl+Z
    default: break;
    }
    if (readOnly(hwnd)) return;
    if (c == '\b') {
        if (s.anchor == s.caret && s.caret > 0) {
            // Backspace just after "\r\n" removes both characters, so a line break is never split.
            // At index 0 with no selection, clearSelection sees an empty selection and does
            // nothing.
            int back = s.caret >= 2 && s.text.compare(s.caret - 2, 2, "\r\n") == 0 ? 2 : 1;
            s.anchor = s.caret - back;
        }
        clearSelection(hwnd, s);
        return;
    }
    std::string text;
    // Either '\r' or '\n' inserts a full "\r\n".
    if (c == '\r' || c == '\n') {
        // A single-line field leaves Enter to its dialog; a multi-line one breaks the line.
        if (!multiLine(hwnd)) return;
        text = "\r\n";
    } else if (c == '\t') {
        if (!multiLine(hwnd)) return;
        text = "\t";
    } else if (static_cast<unsigned char>(c) < 0x20) {
        return;
    } else {
        text = std::string(1, c);
        // One printable character goes through the style filter. The line-break and tab paths skip
        // the filter, so ES_NUMBER does not stop them.
        if (!acceptable(hwnd, text)) {
            MessageBeep(MB_OK);
            return;
        }
    }
    replaceSelection(hwnd, s, text, true, true);
}

// Skips the spaces before at, then the word before those, stopping after a '\n'. Example in "ab
// cd": from 6 it returns 4; from 4 it skips the spaces to 2 and returns 0.
int wordStart(const std::string& text, int at) {
    while (at > 0 && text[at - 1] == ' ') --at;
    while (at > 0 && text[at - 1] != ' ' && text[at - 1] != '\n') --at;
    return at;
}

// Runs to the next space or '\r', then past the spaces after it. Example in "ab  cd": from 0 it
// reaches 2, then 4. So a double-click selects a word and its trailing spaces.
int wordEnd(const std::string& text, int at) {
    int length = static_cast<int>(text.size());
    while (at < length && text[at] != ' ' && text[at] != '\r') ++at;
    while (at < length && text[at] == ' ') ++at;
    return at;
}

// The character nearest to a client point.
int charFromPoint(HWND hwnd, const EditState& s, int x, int y) {
    auto lines = layout(hwnd, s);
    RECT area = textArea(hwnd);
    Measure m(hwnd, s);
    // The row comes from y in line heights below firstLine and is clamped into the layout. This is
    // always possible because the layout holds at least one line.
    int row = multiLine(hwnd) ? s.firstLine + (y - area.top) / m.height() : 0;
    row = std::clamp(row, 0, static_cast<int>(lines.size()) - 1);
    const Line& line = lines[row];
    std::string visible = shown(s, s.text);
    int origin = area.left - s.xOffset;
    for (int i = 0; i < line.length; ++i) {
        int left = m.width(visible.data() + line.start, i);
        int right = m.width(visible.data() + line.start, i + 1);
        // Each character is split at its pixel midpoint. Example: a character spanning 10–18
        // pixels returns its own index for x − origin of 13 and the next index for 15. Points past
        // the last midpoint give the line's end.
        if (x - origin < (left + right) / 2) return line.start + i;
    }
    return line.start + line.length;
}

void moveCaret(HWND hwnd, EditState& s, int to, bool extend) {
    int length = static_cast<int>(s.text.size());
    to = std::clamp(to, 0, length);
    s.caret = to;
    // With extend (Shift), the anchor stays put and the selection grows.
    if (!extend) s.anchor = to;
    scrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void keyDown(HWND hwnd, EditState& s, int vk) {
    // GetKeyState is negative while the key is down, because its high bit is set.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    auto lines = layout(hwnd, s);
    int row = lineOf(lines, s.caret);
    int column = s.caret - lines[row].start;
    int length = static_cast<int>(s.text.size());
    switch (vk) {
    case VK_LEFT: {
        // Moves back over "\r\n" as one step. From 0 the target is −1, which moveCaret clamps.
        // Without Shift, an existing selection collapses to its start instead of moving.
        int to = s.caret - (s.caret >= 2 && s.text.compare(s.caret - 2, 2, "\r\n") == 0 ? 2 : 1);
        if (control) to = wordStart(s.text, s.caret);
        if (!shift && s.anchor != s.caret && !control) to = selStart(s);
        moveCaret(hwnd, s, to, shift);
        break;
    }
    case VK_RIGHT: {
        int to = s.caret + (s.text.compare(s.caret, 2, "\r\n") == 0 ? 2 : 1);
        if (control) to = wordEnd(s.text, s.caret);
        // Without Shift, an existing selection collapses to its end. At the end of the text the
        // target passes the size and is clamped.
        if (!shift && s.anchor != s.caret && !control) to = selEnd(s);
        moveCaret(hwnd, s, to, shift);
        break;
    }
    // Home and End go to the caret's layout line, or to the whole text with Ctrl.
    case VK_HOME: moveCaret(hwnd, s, control ? 0 : lines[row].start, shift); break;
    case VK_END:
        moveCaret(hwnd, s, control ? length : lines[row].start + lines[row].length, shift);
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        // Only multi-line fields move between lines. column is a character count, not a pixel
        // position. Example: row 2 with 3 visible rows and Page Down targets row 5, clamped to the
        // last line.
        if (!multiLine(hwnd)) break;
        int step = (vk == VK_PRIOR || vk == VK_NEXT) ? visibleLines(hwnd, s) : 1;
        int target = row + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step);
        target = std::clamp(target, 0, static_cast<int>(lines.size()) - 1);
        moveCaret(hwnd, s, lines[target].start + std::min(column, lines[target].length), shift);
        break;
    }
    case VK_DELETE:
        if (readOnly(hwnd)) break;
        // Shift+Delete copies the selection (a password field copies nothing) and then deletes it.
        if (shift) { // Shift+Delete cuts
            copySelection(s);
        } else if (s.anchor == s.caret) {
            // Delete at the end does nothing; before "\r\n" it removes both characters.
            if (s.caret >= length) break;
            s.anchor = s.caret + (s.text.compare(s.caret, 2, "\r\n") == 0 ? 2 : 1);
        }
        clearSelection(hwnd, s);
        break;
    case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes.
        if (control) copySelection(s);
        if (shift) paste(hwnd, s);
        break;
    default: break;
    }
}

void paint(HWND hwnd, EditState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    DWORD style = styleOf(hwnd);
    bool enabled = IsWindowEnabled(hwnd);
    // Read-only and disabled fields ask their parent for WM_CTLCOLORSTATIC colours.
    UINT colorMessage = (style & ES_READONLY) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HBRUSH brush = controlBrush(hwnd, dc, colorMessage);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ oldFont = SelectObject(dc, fontOf(s));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int height = tm.tmHeight > 0 ? tm.tmHeight : 13;
    RECT area = textArea(hwnd);
    auto lines = layout(hwnd, s);
    std::string visible = shown(s, s.text);
    // Without focus, the selection shows only with ES_NOHIDESEL.
    bool showSelection = s.focused || (style & ES_NOHIDESEL);
    int first = multiLine(hwnd) ? s.firstLine : 0;
    auto widthOf = [&](int start, int length) {
        SIZE size{};
        if (length > 0) GetTextExtentPoint32(dc, visible.data() + start, length, &size);
        return static_cast<int>(size.cx);
    };
    for (int row = first; row < static_cast<int>(lines.size()); ++row) {
        int y = area.top + (row - first) * height;
        // Rows are drawn from firstLine down until they pass the bottom of the text area.
        if (y >= area.bottom) break;
        const Line& line = lines[row];
        int lineWidth = widthOf(line.start, line.length);
        int x = area.left - s.xOffset;
        int align = style & (ES_CENTER | ES_RIGHT);
        // Centred and right-aligned lines are placed by their own width and ignore xOffset.
        if (align == ES_CENTER) x = area.left + (area.right - area.left - lineWidth) / 2;
        if (align == ES_RIGHT) x = area.right - lineWidth - 1;
        TextOut(dc, x, y, visible.data() + line.start, line.length);
        // The selection is clamped to this line. Example: selection 3..12 on a line starting at 8
        // with length 6 gives 8..12. The selected part is then drawn again in highlight colours
        // over the plain text.
        int a = std::clamp(selStart(s), line.start, line.start + line.length);
        int b = std::clamp(selEnd(s), line.start, line.start + line.length);
        if (showSelection && a < b) {
            RECT sel{x + widthOf(line.start, a - line.start), y, x + widthOf(line.start, b - line.start),
                     y + height};
            FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
            COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOut(dc, sel.left, y, visible.data() + a, b - a);
            SetTextColor(dc, oldColor);
        }
        // Requiring lineOf's row stops the caret being drawn twice at a wrap boundary, where it is
        // both the end of one line and the start of the next.
        bool caretHere = s.caret >= line.start && s.caret <= line.start + line.length &&
                         row == lineOf(lines, s.caret);
        if (s.focused && s.caretOn && caretHere) {
            int cx = x + widthOf(line.start, s.caret - line.start);
            RECT caret{cx, y, cx + 1, y + height};
            // The caret is a one-pixel bar in the current text colour.
            fillSolid(dc, caret, GetTextColor(dc));
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT getSel(const EditState& s, WPARAM wParam, LPARAM lParam) {
    // Both pointers are optional and receive the full indices. The return packs them into 16 bits
    // each, so an index of 70000 comes back as 0xFFFF.
    if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(selStart(s));
    if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(selEnd(s));
    return MAKELRESULT(std::min(selStart(s), 0xFFFF), std::min(selEnd(s), 0xFFFF));
}

LRESULT lineScroll(HWND hwnd, EditState& s, int chars, int lines) {
    if (!multiLine(hwnd)) return FALSE;
    int count = static_cast<int>(layout(hwnd, s).size());
    // firstLine stays between 0 and the last line, so the last line can end up at the top.
    // Horizontal scrolling moves a fixed 6 pixels per character and never goes below 0.
    s.firstLine = std::clamp(s.firstLine + lines, 0, std::max(0, count - 1));
    if (chars) s.xOffset = std::max(0, s.xOffset + chars * 6);
    updateScrollBars(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT scrollMessage(HWND hwnd, EditState& s, WORD code) {
    int rows = visibleLines(hwnd, s);
    switch (code) {
    case SB_LINEUP: return lineScroll(hwnd, s, 0, -1);
    case SB_LINEDOWN: return lineScroll(hwnd, s, 0, 1);
    case SB_PAGEUP: return lineScroll(hwnd, s, 0, -rows);
    case SB_PAGEDOWN: return lineScroll(hwnd, s, 0, rows);
    case SB_TOP: return lineScroll(hwnd, s, 0, -s.firstLine);
    // A very large step is clamped by lineScroll to the last line.
    case SB_BOTTOM: return lineScroll(hwnd, s, 0, 1 << 20);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The bar's track position gives the target line, which is turned into a delta from
        // firstLine.
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, SB_VERT, &si);
        return lineScroll(hwnd, s, 0, si.nTrackPos - s.firstLine);
    }
    default: return 0;
    }
}

LRESULT getLine(HWND hwnd, const EditState& s, int row, char* buffer) {
    if (!buffer) return 0;
    auto lines = layout(hwnd, s);
    if (row < 0 || row >= static_cast<int>(lines.size())) return 0;
    WORD size;
    // By the EM_GETLINE convention, the buffer's first WORD holds its capacity. The real text is
    // copied (no password mask) with no terminator. Example: capacity 4 and line "hello" copy
    // "hell" and return 4.
    memcpy(&size, buffer, sizeof size);
    int count = std::min<int>(size, lines[row].length);
    memcpy(buffer, s.text.data() + lines[row].start, static_cast<size_t>(count));
    return count;
}

LRESULT posFromChar(HWND hwnd, const EditState& s, int index) {
    // Valid indices run from 0 to the text's size inclusive; anything else gives −1.
    if (index < 0 || index > static_cast<int>(s.text.size())) return -1;
    auto lines = layout(hwnd, s);
    int row = lineOf(lines, index);
    RECT area = textArea(hwnd);
    Measure m(hwnd, s);
    std::string visible = shown(s, s.text);
    int x = area.left - s.xOffset + m.width(visible.data() + lines[row].start, index - lines[row].start);
    int y = area.top + (row - (multiLine(hwnd) ? s.firstLine : 0)) * m.height();
    // Both coordinates are packed as 16-bit words relative to the client area.
    return MAKELRESULT(static_cast<WORD>(x), static_cast<WORD>(y));
}

// A narrow margin that suits the font: a third of its average character, at least one pixel.
int fontMargin(HWND hwnd, const EditState& s) {
    // With no font set, the margin is 0. Example: an average character width of 7 gives 2, and 2
    // gives the minimum of 1.
    if (!s.font) return 0;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, s.font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return std::max<int>(1, tm.tmAveCharWidth / 3);
}

void setMargins(HWND hwnd, EditState& s, WPARAM which, LPARAM lParam) {
    // Each margin changes only when its flag is in `which`; EC_USEFONTINFO takes the font-based
    // width.
    if (which & EC_LEFTMARGIN)
        s.leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? fontMargin(hwnd, s) : LOWORD(lParam);
    if (which & EC_RIGHTMARGIN)
        s.rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? fontMargin(hwnd, s) : HIWORD(lParam);
    scrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The EM_ messages: the field's programming interface.
bool editMessage(HWND hwnd, EditState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT r = 0;
    switch (msg) {
    case EM_GETSEL: r = getSel(s, wParam, lParam); break;
    case EM_SETSEL: {
        // Casting through LONG turns a WPARAM of −1 into −1.
        int start = static_cast<int>(static_cast<LONG>(wParam));
        int end = static_cast<int>(static_cast<LONG>(lParam));
        int length = static_cast<int>(s.text.size());
        // A start of −1 collapses the selection onto the caret.
        if (start == -1) start = end = s.caret;
        if (start < 0) start = length; // huge unsigned values mean the end
        if (end < 0) end = length;
        setSelection(hwnd, s, start, end);
        break;
    }
    case EM_REPLACESEL: {
        // A null string replaces the selection with nothing. wParam decides whether the
        // replacement can be undone.
        std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (!multiLine(hwnd)) acceptable(hwnd, text); // only cuts at a line break here
        replaceSelection(hwnd, s, text, wParam != 0, true);
        break;
    }
    case EM_LIMITTEXT:
        // Zero means the largest limit. The limit does not cut text that is already longer.
        s.limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
        break;
    case EM_GETLIMITTEXT: r = s.limit; break;
    case EM_SETREADONLY:
        setReadOnly(hwnd, wParam != 0);
        r = TRUE;
        break;
    case EM_GETMODIFY: r = s.modified; break;
    case EM_SETMODIFY: s.modified = wParam != 0; break;
    case EM_CANUNDO: r = s.canUndo; break;
    case EM_UNDO: undo(hwnd, s); r = TRUE; break;
    case EM_EMPTYUNDOBUFFER: emptyUndo(s); break;
    case EM_GETLINECOUNT: r = static_cast<LRESULT>(layout(hwnd, s).size()); break;
    case EM_GETFIRSTVISIBLELINE: r = multiLine(hwnd) ? s.firstLine : 0; break;
    case EM_LINESCROLL:
        r = lineScroll(hwnd, s, static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case EM_SCROLL: r = scrollMessage(hwnd, s, LOWORD(wParam)); break;
    case EM_SCROLLCARET: scrollToCaret(hwnd, s); InvalidateRect(hwnd, nullptr, TRUE); r = TRUE; break;
    case EM_LINEINDEX: {
        auto lines = layout(hwnd, s);
        int row = static_cast<int>(static_cast<LONG>(wParam));
        // A row of −1 means the caret's line; a row out of range gives −1.
        if (row == -1) row = lineOf(lines, s.caret);
        r = row >= 0 && row < static_cast<int>(lines.size()) ? lines[row].start : -1;
        break;
    }
    case EM_LINEFROMCHAR: {
        int index = static_cast<int>(static_cast<LONG>(wParam));
        // A negative index means the caret.
        r = lineOf(layout(hwnd, s), index < 0 ? s.caret : index);
        break;
    }
    case EM_LINELENGTH: {
        auto lines = layout(hwnd, s);
        int index = static_cast<int>(static_cast<LONG>(wParam));
        // lineOf always returns a valid row, since the layout is never empty.
        r = lines[lineOf(lines, index < 0 ? s.caret : index)].length;
        break;
    }
    case EM_GETLINE: r = getLine(hwnd, s, static_cast<int>(wParam), reinterpret_cast<char*>(lParam)); break;
    case EM_SETPASSWORDCHAR:
        // Only single-line fields take a password character. A zero wParam clears ES_PASSWORD and
        // shows the real text.
        if (!multiLine(hwnd)) {
            s.passwordChar = static_cast<char>(wParam);
            DWORD style = styleOf(hwnd);
            style = wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
            SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        break;
    case EM_GETPASSWORDCHAR: r = static_cast<unsigned char>(s.passwordChar); break;
    case EM_GETRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = textArea(hwnd);
        break;
    case EM_SETMARGINS: setMargins(hwnd, s, wParam, lParam); break;
    case EM_GETMARGINS: r = MAKELRESULT(s.leftMargin, s.rightMargin); break;
    case EM_POSFROMCHAR: r = posFromChar(hwnd, s, static_cast<int>(wParam)); break;
    case EM_CHARFROMPOS: {
        int index = charFromPoint(hwnd, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Packs the character index and its line into 16 bits each.
        r = MAKELRESULT(index, lineOf(layout(hwnd, s), index));
        break;
    }
    default: return false;
    }
    *result = r;
    return true;
}

LRESULT setText(HWND hwnd, EditState& s, const char* text) {
    // Text set this way skips the length limit. A single-line field keeps only what comes before
    // the first line break.
    s.text = text ? text : "";
    if (!multiLine(hwnd)) acceptable(hwnd, s.text);
    // Setting text resets the caret, scrolling, the modified flag and the undo step.
    s.anchor = s.caret = 0;
    s.firstLine = 0;
    s.xOffset = 0;
    s.modified = false;
    emptyUndo(s);
    // A multi-line field is quiet about text set by its program.
    changed(hwnd, s, !multiLine(hwnd));
    return TRUE;
}

// A multi-line field takes every key but leaves Escape, and Enter unless ES_WANTRETURN, to its
// dialog: they press the dialog's Cancel and default buttons as in a single-line field.
LRESULT dialogCode(HWND hwnd, const MSG* msg) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (!multiLine(hwnd)) return code;
    code |= DLGC_WANTALLKEYS;
    // Only WM_KEYDOWN is inspected. A null MSG keeps DLGC_WANTALLKEYS.
    if (msg && msg->message == WM_KEYDOWN) {
        bool wantsReturn = styleOf(hwnd) & ES_WANTRETURN;
        if (msg->wParam == VK_ESCAPE || (msg->wParam == VK_RETURN && !wantsReturn)) code &= ~DLGC_WANTALLKEYS;
    }
    return code;
}

LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // trackState must run first so WM_NCCREATE gets its state. Messages with no state, such as
    // those after WM_NCDESTROY, go straight to DefWindowProc.
    EditState* s = trackState<EditState>(hwnd, msg);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (fontMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    if (editMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // ES_PASSWORD at creation masks the field with '*'.
        if (cs->style & ES_PASSWORD) s->passwordChar = '*';
        s->scrollBar = (cs->style & WS_VSCROLL) && (cs->style & ES_MULTILINE);
        // A resource ordinal in place of a name is not taken as text. The creation text is taken
        // as given, without filtering or the limit.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->text = cs->lpszName;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_SETTEXT: return setText(hwnd, *s, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
        // Answers from the field's own text with the caller's buffer and size, rather than the
        // default text record.
        return static_cast<LRESULT>(copyTextOut(s->text, reinterpret_cast<char*>(lParam), wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->text.size());
    case WM_GETDLGCODE: return dialogCode(hwnd, reinterpret_cast<const MSG*>(lParam));
    case WM_CHAR:
        restartBlink(hwnd, *s);
        typeChar(hwnd, *s, static_cast<char>(wParam));
        return 0;
    case WM_KEYDOWN:
        restartBlink(hwnd, *s);
        keyDown(hwnd, *s, static_cast<int>(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kBlinkTimer) {
            blink(hwnd, *s);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
        s->focused = true;
        restartBlink(hwnd, *s);
        InvalidateRect(hwnd, nullptr, TRUE);
        notifyCommand(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        KillTimer(hwnd, kBlinkTimer);
        InvalidateRect(hwnd, nullptr, TRUE);
        notifyCommand(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        // Takes focus and captures the mouse, so a drag keeps selecting outside the field. Shift
        // extends the selection from the anchor.
        SetFocus(hwnd);
        restartBlink(hwnd, *s);
        SetCapture(hwnd);
        int at = charFromPoint(hwnd, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        moveCaret(hwnd, *s, at, (wParam & MK_SHIFT) != 0);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        // Double-clicks arrive because the class is registered with CS_DBLCLKS. The word at the
        // point is selected together with its trailing spaces.
        int at = charFromPoint(hwnd, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        setSelection(hwnd, *s, wordStart(s->text, at), wordEnd(s->text, at));
        return 0;
    }
    case WM_MOUSEMOVE:
        // A drag selects only while this field holds the capture and the button is down.
        if (GetCapture() == hwnd && (wParam & MK_LBUTTON)) {
            int at = charFromPoint(hwnd, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (at != s->caret) moveCaret(hwnd, *s, at, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_CUT:
        // A password field ignores WM_CUT entirely.
        if (!s->passwordChar) {
            copySelection(*s);
            clearSelection(hwnd, *s);
        }
        return 0;
    case WM_COPY: copySelection(*s); return 0;
    case WM_PASTE: paste(hwnd, *s); return 0;
    case WM_CLEAR: clearSelection(hwnd, *s); return 0;
    case WM_UNDO: undo(hwnd, *s); return TRUE;
    case WM_VSCROLL: return scrollMessage(hwnd, *s, LOWORD(wParam));
    // Resizing can change the wrapping and the visible rows, so the caret is brought back into
    // view.
    case WM_SIZE: scrollToCaret(hwnd, *s); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1; // painting fills the whole field
    case WM_PAINT: paint(hwnd, *s); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// The class is registered while the module's statics initialise, with an I-beam cursor. CS_DBLCLKS
// lets the field receive WM_LBUTTONDBLCLK.
const bool kRegistered = registerControlClass("Edit", editProc, CS_DBLCLKS, IDC_IBEAM);

} // namespace
} // namespace platform::ui::controls
