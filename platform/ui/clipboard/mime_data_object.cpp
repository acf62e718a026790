// The data object that reads a toolkit drag offer in clipboard formats, and its format enumerator.
#include "ui/clipboard/ole_objects.h"

#include "ui/clipboard/mime_formats.h"

#include <algorithm>

namespace platform::clipboard {

// Keeps the offer pointer without taking ownership, and lists its formats once here, so
// enumeration and checks see the same list for the life of the object; a null offer leaves the
// list empty.
MimeDataObject::MimeDataObject(const QMimeData* offer) : offer_(offer) {
    if (!offer) return;
    formats_ = formatsOfMime(*offer);
    // The layer makes the 8-bit texts and a bitmap from what the offer holds, as the clipboard does.
    if (std::find(formats_.begin(), formats_.end(), static_cast<UINT>(CF_UNICODETEXT)) !=
        formats_.end()) {
        // handleFromMime can build either 8-bit text from the offer's Unicode text, so both are
        // listed after the formats the offer names itself.
        formats_.push_back(CF_TEXT);
        formats_.push_back(CF_OEMTEXT);
    }
    // A DIB can also be handed over as a GDI bitmap (TYMED_GDI in formatEtcFor), so CF_BITMAP
    // joins whenever CF_DIB is present.
    if (std::find(formats_.begin(), formats_.end(), static_cast<UINT>(CF_DIB)) != formats_.end())
        formats_.push_back(CF_BITMAP);
}

HRESULT MimeDataObject::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG MimeDataObject::AddRef() {
    return ++references_;
}

// The count starts at 1 for the creator; the call that takes it to zero deletes the object, so
// nothing may touch it after that.
ULONG MimeDataObject::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// Checks run in a fixed order: missing FORMATETC, detached offer, aspect, index, listed format,
// then whether the medium asked for overlaps the one this layer uses for that format.
HRESULT MimeDataObject::check(const FORMATETC* format) const {
    if (!format) return E_INVALIDARG;
    if (!offer_) return E_UNEXPECTED;
    if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (format->lindex != -1) return DV_E_LINDEX;
    if (std::find(formats_.begin(), formats_.end(), format->cfFormat) == formats_.end())
        return DV_E_FORMATETC;
    if (!(format->tymed & formatEtcFor(format->cfFormat).tymed)) return DV_E_TYMED;
    return S_OK;
}

HRESULT MimeDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (!medium) return E_INVALIDARG;
    HRESULT hr = check(format);
    if (hr != S_OK) return hr;
    HANDLE data = handleFromMime(*offer_, format->cfFormat);
    // A null handle from the offer is reported as E_OUTOFMEMORY, even when the offer simply lacked
    // the data.
    if (!data) return E_OUTOFMEMORY;
    *medium = STGMEDIUM{};
    medium->tymed = formatEtcFor(format->cfFormat).tymed;
    // The caller owns the new handle and frees it with ReleaseStgMedium.
    if (medium->tymed == TYMED_GDI)
        medium->hBitmap = static_cast<HBITMAP>(data);
    else
        medium->hGlobal = data;
    return S_OK;
}

HRESULT MimeDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) {
    return E_NOTIMPL;
}

HRESULT MimeDataObject::QueryGetData(FORMATETC* format) {
    return check(format);
}

// The canonical form is the input with its target device cleared; with a null input only `ptd` of
// `out` is written.
HRESULT MimeDataObject::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
    if (!out) return E_INVALIDARG;
    if (in) *out = *in;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT MimeDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) {
    return E_NOTIMPL;
}

HRESULT MimeDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
    if (!formats) return E_INVALIDARG;
    *formats = nullptr;
    // Only the get direction has a list; SETDATA is refused since SetData is not implemented, and
    // `*formats` stays null.
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> list;
    for (UINT format : formats_)
        list.push_back(formatEtcFor(format));
    *formats = makeFormatEnumerator(std::move(list));
    return S_OK;
}

HRESULT MimeDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT MimeDataObject::DUnadvise(DWORD) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT MimeDataObject::EnumDAdvise(IEnumSTATDATA**) {
    return OLE_E_ADVISENOTSUPPORTED;
}

} // namespace platform::clipboard
