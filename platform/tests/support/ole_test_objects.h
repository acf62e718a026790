// Test helper for the drag-and-drop tests: a data object holding bytes by format, a drop source
// whose answers a test scripts (and which can move the mouse between questions), and a drop target
// that writes down every call and reads the data it is given.
#pragma once

#include <ole2.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace oletest {

// Reference counting shared by the objects below; they are made on the stack of a test and
// checked to be back at one reference when it ends.
template <typename Interface> class Counted : public Interface {
public:
    // Answers only IUnknown and the one interface the derived class names through iid(). Each
    // success adds a reference, so a test that queries must release once more to get back to one.
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == iid()) {
            *object = this;
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // AddRef and Release only count and never free anything at zero: these objects live on the
    // test's stack, and their count is checked instead.
    STDMETHOD_(ULONG, AddRef)() override { return ++references; }
    STDMETHOD_(ULONG, Release)() override { return --references; }
    ULONG references = 1;

protected:
    // Each derived class returns the IID it implements, and QueryInterface compares the request
    // against it.
    virtual const IID& iid() const = 0;
};

// The enumerator that DataObject::EnumFormatEtc hands out. Unlike the other objects it is made
// with new, so it must free itself.
class FormatList final : public Counted<IEnumFORMATETC> {
public:
    explicit FormatList(std::vector<FORMATETC> formats) : formats_(std::move(formats)) {}
    // Replaces the counting-only Release. The count starts at one, so the caller's single Release
    // deletes the list.
    STDMETHOD_(ULONG, Release)() override {
        ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }
    // Copies up to `count` formats from the cursor and returns S_FALSE when fewer were left. For
    // example, with three formats, Next(2) gives S_OK with 2, and a second Next(2) gives S_FALSE
    // with 1.
    STDMETHOD(Next)(ULONG count, FORMATETC* out, ULONG* fetched) override {
        ULONG given = 0;
        while (given < count && at_ < formats_.size())
            out[given++] = formats_[at_++];
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    // Moves only the cursor; once it is at or past the end, Next copies nothing and returns
    // S_FALSE.
    STDMETHOD(Skip)(ULONG count) override {
        at_ += count;
        return S_OK;
    }
    STDMETHOD(Reset)() override {
        at_ = 0;
        return S_OK;
    }
    STDMETHOD(Clone)(IEnumFORMATETC**) override { return E_NOTIMPL; }

protected:
    const IID& iid() const override { return IID_IEnumFORMATETC; }

private:
    std::vector<FORMATETC> formats_;
    size_t at_ = 0;
};

// Describes a format as DataObject serves it: the whole content, any index (-1), in global memory.
inline FORMATETC formatEtc(UINT format) {
    return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// Serves bytes per clipboard format; put() fills both the byte map and the offered order.
class DataObject : public Counted<IDataObject> {
public:
    std::map<UINT, std::string> data;
    std::vector<UINT> order; // formats in the order offered

    // A format put twice gets its bytes replaced but is listed twice in `order`, so EnumFormatEtc
    // offers it twice.
    void put(UINT format, const std::string& bytes) {
        data[format] = bytes;
        order.push_back(format);
    }
    // Copies the stored bytes into a new movable global block on each call, and the receiver frees
    // the medium (DropTarget::Drop uses ReleaseStgMedium). pUnkForRelease stays null because the
    // medium is zeroed first.
    STDMETHOD(GetData)(FORMATETC* f, STGMEDIUM* medium) override {
        HRESULT hr = QueryGetData(f);
        if (hr != S_OK) return hr;
        // operator[] adds no entry here, since QueryGetData has just found the format in the map.
        const std::string& bytes = data[f->cfFormat];
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        *medium = STGMEDIUM{};
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = h;
        return S_OK;
    }
    STDMETHOD(GetDataHere)(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // Checks the format before the medium: a known format asked for without TYMED_HGLOBAL gives
    // DV_E_TYMED, and an unknown one gives DV_E_FORMATETC whatever the medium.
    STDMETHOD(QueryGetData)(FORMATETC* f) override {
        if (!f) return E_INVALIDARG;
        if (!data.count(f->cfFormat)) return DV_E_FORMATETC;
        return (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
    }
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHOD(SetData)(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // Lists formats in put() order, each described by formatEtc. The list starts with one
    // reference, which belongs to the caller.
    STDMETHOD(EnumFormatEtc)(DWORD direction, IEnumFORMATETC** list) override {
        if (direction != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> formats;
        for (UINT format : order)
            formats.push_back(formatEtc(format));
        *list = new FormatList(formats);
        return S_OK;
    }
    STDMETHOD(DAdvise)(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    STDMETHOD(DUnadvise)(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

protected:
    const IID& iid() const override { return IID_IDataObject; }
};

// Answers QueryContinueDrag with `step(n)` for the n-th question (from 0); S_OK goes on.
class DropSource : public Counted<IDropSource> {
public:
    // By default every question answers S_OK, so the drag goes on until the system ends it.
    std::function<HRESULT(int)> step = [](int) { return S_OK; };
    int asked = 0;
    std::vector<DWORD> feedback;

    // Escape cancels before `step` is consulted, so `asked` counts only the questions asked
    // without escape.
    STDMETHOD(QueryContinueDrag)(BOOL escape, DWORD keys) override {
        if (escape) return DRAGDROP_S_CANCEL;
        return step(asked++);
    }
    // Records each effect the drag reports, in order, and leaves the cursor to the system.
    STDMETHOD(GiveFeedback)(DWORD effect) override {
        feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

protected:
    const IID& iid() const override { return IID_IDropSource; }
};

// Writes down "enter", "over", "leave" and "drop"; answers `effect` (anded with what the source
// allows); on drop reads `readFormat` from the data into `dropped`.
class DropTarget : public Counted<IDropTarget> {
public:
    // One call to the target and the point it came with; leave carries no point, so it is stored
    // as 0,0.
    struct Call {
        std::string what;
        POINTL point;
    };
    std::vector<Call> calls;
    DWORD effect = DROPEFFECT_COPY;
    // What the source allowed, as given to DragEnter before narrowing by `effect`.
    DWORD allowedAtEnter = 0;
    // Stored without AddRef, so it is only meaningful while the drag's data object lives.
    IDataObject* enteredWith = nullptr;
    UINT readFormat = CF_TEXT;
    std::string dropped;
    std::vector<UINT> listedAtEnter;

    // Collapses runs of the same call, so enter, over, over, drop reads as enter, over, drop.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : calls)
            if (out.empty() || out.back() != c.what) out.push_back(c.what);
        return out;
    }
    // Lists the data's formats while entering, which shows what a target could see at that point.
    // The allowed effect is then narrowed: COPY|MOVE allowed against `effect` COPY gives COPY.
    STDMETHOD(DragEnter)(IDataObject* data, DWORD, POINTL pt, DWORD* fx) override {
        calls.push_back({"enter", pt});
        enteredWith = data;
        allowedAtEnter = *fx;
        IEnumFORMATETC* list = nullptr;
        listedAtEnter.clear();
        if (data->EnumFormatEtc(DATADIR_GET, &list) == S_OK) {
            FORMATETC f;
            while (list->Next(1, &f, nullptr) == S_OK)
                listedAtEnter.push_back(f.cfFormat);
            list->Release();
        }
        *fx &= effect;
        return S_OK;
    }
    STDMETHOD(DragOver)(DWORD, POINTL pt, DWORD* fx) override {
        calls.push_back({"over", pt});
        *fx &= effect;
        return S_OK;
    }
    STDMETHOD(DragLeave)() override {
        calls.push_back({"leave", POINTL{0, 0}});
        return S_OK;
    }
    // Reads `readFormat` before choosing the effect. When the data lacks that format, `dropped`
    // keeps its earlier value.
    STDMETHOD(Drop)(IDataObject* data, DWORD, POINTL pt, DWORD* fx) override {
        calls.push_back({"drop", pt});
        FORMATETC f = formatEtc(readFormat);
        STGMEDIUM medium{};
        if (data->GetData(&f, &medium) == S_OK) {
            // The block has no terminator, so the global block's size gives the length.
            dropped.assign(static_cast<const char*>(GlobalLock(medium.hGlobal)),
                           GlobalSize(medium.hGlobal));
            GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
        // A drop is one effect: move when allowed, as without a modifier key.
        DWORD both = *fx & effect;
        *fx = (both & DROPEFFECT_MOVE)   ? DROPEFFECT_MOVE
              : (both & DROPEFFECT_COPY) ? DROPEFFECT_COPY
                                         : both & DROPEFFECT_LINK;
        return S_OK;
    }

protected:
    const IID& iid() const override { return IID_IDropTarget; }
};

} // namespace oletest
