// Z-order among siblings. Top-level windows come in two bands, the topmost ones (WS_EX_TOPMOST)
// above all others: no request places an ordinary window inside the topmost band, and a topmost
// window placed at the bottom or behind an ordinary window leaves the band. A window's owned
// windows stay just above it. Children have one band.
#include "ui/window/zorder.h"

#include "ui/window/window_state.h"

#include <algorithm>

namespace platform::ui {
namespace {

bool isTopmost(HWND hwnd) {
    auto w = findWindow(hwnd);
    return w && (w->exStyle & WS_EX_TOPMOST);
}

// Index of the first sibling outside the topmost band.
size_t bandEnd(const std::vector<HWND>& siblings) {
    size_t at = 0;
    while (at < siblings.size() && isTopmost(siblings[at]))
        ++at;
    return at;
}

// Where `w` goes for `after`, with the band it belongs to settled in its style. `siblings` no
// longer holds `w`; `old` is where it was.
size_t topLevelSlot(WindowRecord& w, HWND after, const std::vector<HWND>& siblings, size_t old) {
    bool wasTopmost = (w.exStyle & WS_EX_TOPMOST) != 0;
    if (after == HWND_TOPMOST) {
        w.exStyle |= WS_EX_TOPMOST;
        return 0;
    }
    if (after == HWND_NOTOPMOST) {
        if (!wasTopmost) return old;
        w.exStyle &= ~WS_EX_TOPMOST;
        return bandEnd(siblings);
    }
    if (after == HWND_BOTTOM) {
        w.exStyle &= ~WS_EX_TOPMOST;
        return siblings.size();
    }
    if (after == w.handle) return old;
    auto found = std::find(siblings.begin(), siblings.end(), after);
    if (after == HWND_TOP || found == siblings.end()) return wasTopmost ? 0 : bandEnd(siblings);
    size_t slot = static_cast<size_t>(found - siblings.begin()) + 1;
    if (wasTopmost && !isTopmost(after)) w.exStyle &= ~WS_EX_TOPMOST;
    if (!(w.exStyle & WS_EX_TOPMOST)) slot = std::max(slot, bandEnd(siblings));
    return slot;
}

bool ownedBy(HWND hwnd, HWND owner) {
    for (auto w = findWindow(hwnd); w && w->owner; w = findWindow(w->owner)) {
        if (w->owner == owner) return true;
    }
    return false;
}

// Windows owned by `owner` move up to lie just above it, in the order they had.
void liftOwnedWindows(std::vector<HWND>& siblings, HWND owner) {
    std::vector<HWND> owned;
    for (HWND hwnd : siblings) {
        if (ownedBy(hwnd, owner)) owned.push_back(hwnd);
    }
    if (owned.empty()) return;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [&](HWND hwnd) { return ownedBy(hwnd, owner); }),
                   siblings.end());
    auto at = std::find(siblings.begin(), siblings.end(), owner);
    siblings.insert(at, owned.begin(), owned.end());
}

size_t childSlot(HWND after, const std::vector<HWND>& siblings) {
    if (after == HWND_BOTTOM) return siblings.size();
    auto found = std::find(siblings.begin(), siblings.end(), after);
    return found == siblings.end() ? 0 : static_cast<size_t>(found - siblings.begin()) + 1;
}

} // namespace

void placeInZOrder(WindowRecord& w, HWND after) {
    bool child = isChildWindow(w);
    std::vector<HWND>* siblings = childList(child ? w.parent : nullptr);
    if (!siblings) return;
    auto self = std::find(siblings->begin(), siblings->end(), w.handle);
    if (self == siblings->end()) return;
    size_t old = static_cast<size_t>(self - siblings->begin());
    siblings->erase(self);
    size_t slot = child ? childSlot(after, *siblings) : topLevelSlot(w, after, *siblings, old);
    siblings->insert(siblings->begin() + static_cast<ptrdiff_t>(std::min(slot, siblings->size())),
                     w.handle);
    if (!child) liftOwnedWindows(*siblings, w.handle);
}

} // namespace platform::ui
