// DoDragDrop on the toolkit's drag: the source's formats become an offer every program can take,
// the source is asked whether to go on while the drag runs, and the answer comes from our own
// target (same process) or from what the other program accepted.
#include "ui/clipboard/drag_session.h"
#include "ui/clipboard/format_convert.h"
#include "ui/clipboard/ole_objects.h"
#include "ui/window/gui_thread.h"
#include "ui/window/widget.h"

#include <windows.h>

#include <QDrag>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace platform::clipboard {

bool oleStartedHere();

namespace {

struct Running {
    bool active = false;
    bool localDrop = false;
    DWORD localEffect = DROPEFFECT_NONE;
};
Running gDrag; // GUI thread only

// How often the source is asked whether the drag goes on: the toolkit runs the drag's loop.
constexpr int kAskSourceMs = 20;

void addOnce(std::vector<UINT>& formats, UINT format) {
    if (std::find(formats.begin(), formats.end(), format) == formats.end())
        formats.push_back(format);
}

std::vector<UINT> offeredFormats(IDataObject* data) {
    std::vector<UINT> formats;
    IEnumFORMATETC* list = nullptr;
    if (data->EnumFormatEtc(DATADIR_GET, &list) == S_OK && list) {
        FORMATETC f;
        ULONG got = 0;
        while (list->Next(1, &f, &got) == S_OK && got == 1)
            if (f.tymed & (TYMED_HGLOBAL | TYMED_GDI)) addOnce(formats, f.cfFormat);
        list->Release();
    }
    if (formats.empty()) {
        // A source that cannot list its formats is asked for the common ones.
        for (UINT format : {static_cast<UINT>(CF_UNICODETEXT), static_cast<UINT>(CF_TEXT),
                            static_cast<UINT>(CF_HDROP), static_cast<UINT>(CF_DIB),
                            RegisterClipboardFormat("Rich Text Format")}) {
            FORMATETC f = formatEtcFor(format);
            if (data->QueryGetData(&f) == S_OK) addOnce(formats, format);
        }
    }
    return formats;
}

// A format's bytes from the source (a bitmap as a DIB).
bool bytesFrom(IDataObject* data, UINT format, std::string& bytes) {
    FORMATETC f = formatEtcFor(format);
    STGMEDIUM medium{};
    if (data->GetData(&f, &medium) != S_OK) {
        if (format != CF_DIB) return false;
        f = formatEtcFor(CF_BITMAP);
        if (data->GetData(&f, &medium) != S_OK) return false;
    }
    bool read = true;
    if (medium.tymed == TYMED_HGLOBAL) {
        bytes = blockBytes(medium.hGlobal);
    } else if (medium.tymed == TYMED_GDI) {
        HGLOBAL dib = dibFromBitmap(medium.hBitmap);
        bytes = blockBytes(dib);
        if (dib) GlobalFree(dib);
        read = dib != nullptr;
    } else {
        read = false;
    }
    ReleaseStgMedium(&medium);
    return read;
}

QObject* dragSource() {
    HWND from = GetCapture();
    if (!from) from = GetActiveWindow();
    if (QWidget* widget = from ? ui::widgetOf(from) : nullptr) return widget;
    return qApp;
}

} // namespace

void noteLocalDrop(DWORD effect) {
    if (!gDrag.active) return;
    gDrag.localDrop = true;
    gDrag.localEffect = effect;
}

} // namespace platform::clipboard

using namespace platform::clipboard;

STDAPI DoDragDrop(LPDATAOBJECT data, LPDROPSOURCE source, DWORD okEffects, LPDWORD effect) {
    if (!data || !source || !effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (!oleStartedHere()) return CO_E_NOTINITIALIZED;
    if (!platform::ui::claimGuiThread() || gDrag.active) return E_UNEXPECTED;
    Qt::DropActions actions = actionsOf(okEffects);
    if (!actions) return E_INVALIDARG;

    data->AddRef();
    source->AddRef();
    // Another program may still read the offer after the drop (the toolkit serves it from our
    // loop), when the source object may be gone: what it offered is kept as bytes by then.
    std::vector<UINT> formats = offeredFormats(data);
    auto alive = std::make_shared<bool>(true);
    auto kept = std::make_shared<std::map<UINT, std::string>>();
    auto* offer = new DragMime(
        formats,
        [data, alive, kept](UINT format, std::string& bytes) {
            if (*alive) return bytesFrom(data, format, bytes);
            auto it = kept->find(format);
            if (it == kept->end()) return false;
            bytes = it->second;
            return true;
        },
        data);
    auto* drag = new QDrag(dragSource());
    drag->setMimeData(offer);
    gDrag = Running{true, false, DROPEFFECT_NONE};

    bool cancelled = false;
    QTimer ask;
    ask.setInterval(kAskSourceMs);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        DWORD keys = keyStateOf(QGuiApplication::mouseButtons(),
                                QGuiApplication::queryKeyboardModifiers());
        if (!cancelled && source->QueryContinueDrag(FALSE, keys) == DRAGDROP_S_CANCEL) {
            cancelled = true;
            QDrag::cancel();
        }
    });
    QObject::connect(drag, &QDrag::actionChanged,
                     [source](Qt::DropAction action) { source->GiveFeedback(effectsOf(action)); });
    ask.start();
    Qt::DropAction defaultAction = (actions & Qt::CopyAction)   ? Qt::CopyAction
                                   : (actions & Qt::MoveAction) ? Qt::MoveAction
                                                                : Qt::LinkAction;
    Qt::DropAction result = drag->exec(actions, defaultAction);
    ask.stop();
    if (result != Qt::IgnoreAction && !gDrag.localDrop && !cancelled) {
        for (UINT format : formats) {
            std::string bytes;
            if (bytesFrom(data, format, bytes)) (*kept)[format] = bytes;
        }
    }
    *alive = false;
    drag->deleteLater();

    Running done = gDrag;
    gDrag = Running{};
    HRESULT hr = DRAGDROP_S_CANCEL;
    if (cancelled) {
        hr = DRAGDROP_S_CANCEL;
    } else if (done.localDrop) {
        hr = DRAGDROP_S_DROP;
        *effect = done.localEffect;
    } else if (result != Qt::IgnoreAction) {
        hr = DRAGDROP_S_DROP;
        *effect = effectsOf(result) & okEffects;
    }
    source->Release();
    data->Release();
    return hr;
}
