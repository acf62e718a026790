// The process's clipboard on Qt's: what we put there is offered to every program on the desktop,
// and what another program puts there becomes our content (formats now, data when asked).
#include "ui/clipboard/desktop_clipboard.h"

#include "ui/clipboard/clipboard_store.h"
#include "ui/clipboard/mime_formats.h"
#include "ui/window/gui_thread.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <atomic>

namespace platform::clipboard {
namespace {

// GUI thread only, like the toolkit's clipboard itself.
QPointer<QMimeData> gOurs;           // what we last gave the desktop
const QMimeData* gSeenForeign = nullptr; // the foreign offer we mirror
int gDesktopChanges = 0;             // changes the toolkit told us of
int gSeenChanges = -1;               // ... as many as we had seen when we last looked
// Content a thread other than the GUI thread set: offered to the desktop when the GUI thread
// next looks at the clipboard.
std::atomic<bool> gPendingLocal{false};

QClipboard* desktop() {
    // The first thread that needs the toolkit becomes the GUI thread, as for windows.
    if (!ui::claimGuiThread()) return nullptr;
    static bool watching = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!watching && clipboard) {
        watching = true;
        QObject::connect(clipboard, &QClipboard::changed, [](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard) ++gDesktopChanges;
        });
    }
    return clipboard;
}

void publishNow(QClipboard* clipboard) {
    auto* offer = new FormatMime(availableFormats(), copyFormatBytes);
    gOurs = offer;
    // The toolkit owns the offer from here and deletes it when something replaces it.
    clipboard->setMimeData(offer);
    gSeenChanges = gDesktopChanges;
}

} // namespace

void desktopRefresh() {
    QClipboard* clipboard = desktop();
    if (!clipboard) return;
    if (gPendingLocal.exchange(false) && !holdsForeignContent()) {
        publishNow(clipboard);
        return;
    }
    const QMimeData* offer = clipboard->mimeData();
    if (offer && offer == gOurs.data()) {
        gSeenChanges = gDesktopChanges;
        return;
    }
    // Our own content goes only when another program has taken the clipboard since we last
    // looked; content still being put together is never replaced.
    bool stale = !holdsForeignContent() || offer != gSeenForeign || gDesktopChanges != gSeenChanges;
    if (!stale || contentBeingBuilt()) return;
    gSeenForeign = offer;
    gSeenChanges = gDesktopChanges;
    adoptForeignFormats(offer ? formatsOfMime(*offer) : std::vector<UINT>());
}

void desktopPublish() {
    QClipboard* clipboard = desktop();
    if (!clipboard) {
        gPendingLocal = true;
        return;
    }
    publishNow(clipboard);
}

HANDLE desktopFetch(UINT format) {
    QClipboard* clipboard = desktop();
    if (!clipboard) return nullptr;
    const QMimeData* offer = clipboard->mimeData();
    if (!offer || offer == gOurs.data()) return nullptr;
    return handleFromMime(*offer, format);
}

} // namespace platform::clipboard
