// OLE's start and end per thread, the interface identifiers, storage media, and the little
// objects the layer hands out.
#include "ui/clipboard/ole_objects.h"

#include "ui/clipboard/drag_session.h"
#include "ui/clipboard/format_convert.h"

#include <windows.h>

// The interface identifiers are defined here with C linkage, for the comparisons in QueryInterface
// and for any other code naming them.
extern "C" const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000,
                                           {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000,
                                        {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IDropSource = {0x00000121, 0x0000, 0x0000,
                                        {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000,
                                        {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace platform::clipboard {

// Counts OleInitialize calls not yet matched by OleUninitialize on the current thread.
thread_local int tOleStarts = 0;

bool oleStartedHere() {
    return tOleStarts > 0;
}

namespace {

class FormatEnumerator : public IEnumFORMATETC {
public:
    // Holds its own copy of the list; `at` is the index of the next entry Next returns.
    FormatEnumerator(std::vector<FORMATETC> formats, size_t at)
        : formats_(std::move(formats)), at_(at) {}

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumFORMATETC) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++references_; }
    STDMETHOD_(ULONG, Release)() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHOD(Next)(ULONG count, FORMATETC* out, ULONG* fetched) override {
        // A count above 1 needs somewhere to report how many came back, as the enumerator contract
        // requires.
        if (!out || (count > 1 && !fetched)) return E_INVALIDARG;
        ULONG given = 0;
        while (given < count && at_ < formats_.size())
            out[given++] = formats_[at_++];
        if (fetched) *fetched = given;
        // S_FALSE signals fewer than asked, e.g. asking 3 with 2 left gives 2, `*fetched` = 2 and
        // S_FALSE.
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHOD(Skip)(ULONG count) override {
        // `at_` never passes the list size, so the subtraction cannot wrap; a skip past the end
        // stops at the end and returns S_FALSE.
        size_t left = formats_.size() - at_;
        at_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHOD(Reset)() override {
        at_ = 0;
        return S_OK;
    }
    STDMETHOD(Clone)(IEnumFORMATETC** copy) override {
        if (!copy) return E_POINTER;
        *copy = new FormatEnumerator(formats_, at_);
        return S_OK;
    }

private:
    virtual ~FormatEnumerator() = default;
    std::atomic<ULONG> references_{1};
    std::vector<FORMATETC> formats_;
    size_t at_;
};

} // namespace

IEnumFORMATETC* makeFormatEnumerator(std::vector<FORMATETC> formats) {
    return new FormatEnumerator(std::move(formats), 0);
}

FORMATETC formatEtcFor(UINT format) {
    FORMATETC f{};
    f.cfFormat = static_cast<CLIPFORMAT>(format);
    f.dwAspect = DVASPECT_CONTENT;
    f.lindex = -1;
    // Only CF_BITMAP travels as a GDI object; GetData and ReleaseStgMedium rely on this same
    // choice to pick the handle field.
    f.tymed = format == CF_BITMAP ? TYMED_GDI : TYMED_HGLOBAL;
    return f;
}

DWORD effectsOf(Qt::DropActions actions) {
    DWORD effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction) effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction) effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction) effects |= DROPEFFECT_LINK;
    return effects;
}

// Several effects can be set together; the toolkit takes one, chosen move, copy, link in that
// order.
Qt::DropAction actionOf(DWORD effect) {
    // One effect for the toolkit, in the order Windows prefers them.
    if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

Qt::DropActions actionsOf(DWORD effects) {
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
    return actions;
}

DWORD keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    DWORD keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    if (modifiers & Qt::AltModifier) keys |= MK_ALT;
    return keys;
}

} // namespace platform::clipboard

using namespace platform::clipboard;

STDAPI OleInitialize(LPVOID) {
    // Only the first call on a thread reports S_OK; nested calls report S_FALSE and just count.
    return tOleStarts++ == 0 ? S_OK : S_FALSE;
}

extern "C" void WINAPI OleUninitialize(void) {
    // Extra calls past zero are ignored so the count cannot go negative.
    if (tOleStarts > 0) --tOleStarts;
}

extern "C" void WINAPI ReleaseStgMedium(LPSTGMEDIUM medium) {
    if (!medium) return;
    if (medium->pUnkForRelease) {
        // The data belongs to that object, which frees it when released.
        medium->pUnkForRelease->Release();
    } else {
        // Without an owner, the handle in the medium is freed by its kind.
        switch (medium->tymed) {
        case TYMED_HGLOBAL: GlobalFree(medium->hGlobal); break;
        case TYMED_GDI: DeleteObject(medium->hBitmap); break;
        case TYMED_ISTREAM:
            if (medium->pstm) reinterpret_cast<IUnknown*>(medium->pstm)->Release();
            break;
        case TYMED_ISTORAGE:
            if (medium->pstg) reinterpret_cast<IUnknown*>(medium->pstg)->Release();
            break;
        default: break;
        }
    }
    // The medium is left empty so a second release finds nothing to free.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}
