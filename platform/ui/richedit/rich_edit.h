// The rich edit control's state and the pieces its window procedure is made of: editing and
// notifications (rich_edit.cpp), formats and streams (rich_edit_format.cpp), the view — layout,
// painting, hit tests and scrolling (rich_edit_view.cpp).
#pragma once

#include "ui/controls/control.h"
#include "ui/richedit/rich_document.h"
#include "ui/richedit/rich_layout.h"

#include <richedit.h>

#include <memory>
#include <optional>

namespace platform::ui::richedit {

constexpr int kDefaultLimit = 32767;
constexpr int kMargin = 1;

struct Snapshot {
    RichDocument doc;
    int anchor = 0;
    int caret = 0;
};

struct RichEditState : controls::ControlState {
    RichDocument doc;
    int anchor = 0;
    int caret = 0;
    // The format typed text takes when it was chosen for an empty selection; forgotten when the
    // selection moves.
    std::optional<CharFormat> insertion;
    int limit = kDefaultLimit;
    bool modified = false;
    std::optional<Snapshot> undo;
    DWORD eventMask = ENM_NONE;
    DWORD options = 0;
    bool hideSelection = false;
    std::optional<COLORREF> background; // unset: the system's window colour
    bool noWrap = false;
    int firstLine = 0;
    bool focused = false;
    bool scrollBar = false;
    bool selecting = false; // a mouse drag is selecting
    // The layout of the text, made when first needed after a change.
    std::vector<LayoutLine> lines;
    bool layoutValid = false;
    std::unique_ptr<FontCache> fonts = std::make_unique<FontCache>();
};

inline int selStart(const RichEditState& s) {
    return std::min(s.anchor, s.caret);
}
inline int selEnd(const RichEditState& s) {
    return std::max(s.anchor, s.caret);
}
using controls::multiLine;
using controls::readOnly;
using controls::styleOf;

// ----- editing (rich_edit.cpp) -----
CharFormat insertionFormat(const RichEditState& s);
// Moves the selection (clamped, never inside "\r\n") and tells the parent when it changed.
void setSelection(HWND hwnd, RichEditState& s, int anchor, int caret);
// Replaces the selection with a piece of rich text, within the length limit; `undoable` keeps
// the previous state for WM_UNDO. Sends the change notifications.
void replaceSelection(HWND hwnd, RichEditState& s, RichText piece, bool undoable);
// `quiet` leaves out EN_UPDATE and EN_CHANGE (WM_SETTEXT on a multi-line control).
void replaceAll(HWND hwnd, RichEditState& s, const RichText& piece, bool quiet = false);
// After any change of text or formats: new layout, repaint, and EN_UPDATE / EN_CHANGE.
void textChanged(HWND hwnd, RichEditState& s, bool quiet = false);

// ----- clipboard (rich_edit_clipboard.cpp) -----
// The registered "Rich Text Format".
UINT richTextFormat();
// Puts [start, end) on the clipboard as text and as RTF, owned by the control.
void copyToClipboard(HWND hwnd, const RichEditState& s, int start, int end);
struct ClipboardContent {
    std::optional<RichText> rich; // when the clipboard holds RTF
    std::string text;             // otherwise its text, if any
};
ClipboardContent readClipboard(HWND hwnd, const CharFormat& base);
// EM_CANPASTE: 0 asks for any format the control takes.
bool canPaste(UINT format);

// ----- formats and streams (rich_edit_format.cpp) -----
bool formatMessage(HWND hwnd, RichEditState& s, UINT msg, WPARAM wParam, LPARAM lParam,
                   LRESULT* result);
CharFormat formatFromFont(HFONT font);

// ----- view (rich_edit_view.cpp) -----
const std::vector<LayoutLine>& layout(HWND hwnd, RichEditState& s);
void invalidateLayout(HWND hwnd, RichEditState& s);
RECT textArea(HWND hwnd);
// The position nearest to a client point (for the caret) or the character under it.
int positionFromPoint(HWND hwnd, RichEditState& s, int x, int y, bool nearest);
POINT pointFromPosition(HWND hwnd, RichEditState& s, int index);
void scrollToCaret(HWND hwnd, RichEditState& s);
LRESULT lineScroll(HWND hwnd, RichEditState& s, int lines);
LRESULT scrollMessage(HWND hwnd, RichEditState& s, WORD code);
void updateScrollBar(HWND hwnd, RichEditState& s);
void paint(HWND hwnd, RichEditState& s);

} // namespace platform::ui::richedit
