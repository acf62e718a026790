// The OLE objects the layer makes itself: a format enumerator, and a data object that reads a
// toolkit drag offer (a drag from another program) in clipboard formats.
#pragma once

#include <ole2.h>

#include <QMimeData>

#include <atomic>
#include <vector>

namespace platform::clipboard {

// A new enumerator (one reference) over a copy of `formats`.
IEnumFORMATETC* makeFormatEnumerator(std::vector<FORMATETC> formats);

// A FORMATETC for a format in the medium the layer hands it over in: a bitmap as a GDI object,
// everything else as a global block.
FORMATETC formatEtcFor(UINT format);

// The data of a drag offer, valid while the drag is over the window; detach() when the offer goes,
// after which every request fails with E_UNEXPECTED.
class MimeDataObject : public IDataObject {
public:
    explicit MimeDataObject(const QMimeData* offer);
    void detach() { offer_ = nullptr; }

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetData)(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHOD(GetDataHere)(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHOD(QueryGetData)(FORMATETC* format) override;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* in, FORMATETC* out) override;
    STDMETHOD(SetData)(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    STDMETHOD(EnumFormatEtc)(DWORD direction, IEnumFORMATETC** formats) override;
    STDMETHOD(DAdvise)(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
    STDMETHOD(DUnadvise)(DWORD) override;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA**) override;

private:
    virtual ~MimeDataObject() = default;
    HRESULT check(const FORMATETC* format) const;

    std::atomic<ULONG> references_{1};
    const QMimeData* offer_;
    std::vector<UINT> formats_;
};

} // namespace platform::clipboard
