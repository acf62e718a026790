// The clipboard calls of the user API on the process's store, with the desktop behind it.
#include "ui/clipboard/clipboard_store.h"

#include "base/atom_table.h"
#include "base/last_error.h"
#include "base/text_out.h"
#include "ui/clipboard/desktop_clipboard.h"
#include "ui/clipboard/format_convert.h"

#include <windows.h>
#include <win/clipboard.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace platform::clipboard {
namespace {

struct Entry {
    UINT format;
    HANDLE data; // null: promised by the owner, or foreign and not fetched yet
};

struct Store {
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    bool emptiedSinceOpen = false;
    bool changedSinceOpen = false;
    bool foreign = false;
    UINT rendering = 0; // the format an owner is asked to render now
    DWORD sequence = 1;
    std::vector<Entry> entries;
    std::map<UINT, HANDLE> made; // converted formats, made on first request
};

std::mutex gMutex;
Store& store() {
    static auto* s = new Store;
    return *s;
}

void releaseHandle(UINT format, HANDLE data) {
    if (!data || isKeptFormat(format)) return;
    if (isGdiFormat(format))
        DeleteObject(data);
    else
        GlobalFree(data);
}

// Takes the content out of the store (under the lock) so it can be freed outside it.
std::vector<Entry> takeContent(Store& s) {
    std::vector<Entry> old = std::move(s.entries);
    for (auto& [format, data] : s.made)
        old.push_back(Entry{format, data});
    s.entries.clear();
    s.made.clear();
    ++s.sequence;
    return old;
}

void releaseAll(const std::vector<Entry>& old) {
    for (const Entry& e : old)
        releaseHandle(e.format, e.data);
}

Entry* findEntry(Store& s, UINT format) {
    for (Entry& e : s.entries)
        if (e.format == format) return &e;
    return nullptr;
}

bool openedByCaller(const Store& s) {
    return s.openThread == GetCurrentThreadId();
}

// The real format a converted one is made from, or 0.
UINT sourceFor(Store& s, UINT format) {
    if (isTextFormat(format)) {
        for (const Entry& e : s.entries)
            if (isTextFormat(e.format)) return e.format;
    } else if (format == CF_DIB && findEntry(s, CF_BITMAP)) {
        return CF_BITMAP;
    } else if (format == CF_BITMAP && findEntry(s, CF_DIB)) {
        return CF_DIB;
    }
    return 0;
}

// A real format's data: promised data is rendered by the owner, foreign data fetched from the
// desktop. Called without the lock.
HANDLE realData(UINT format) {
    HWND owner;
    bool foreign;
    {
        std::lock_guard lock(gMutex);
        Store& s = store();
        Entry* e = findEntry(s, format);
        if (!e) return nullptr;
        if (e->data) return e->data;
        owner = s.owner;
        foreign = s.foreign;
        if (!foreign) s.rendering = format;
    }
    if (foreign) {
        HANDLE fetched = desktopFetch(format);
        std::lock_guard lock(gMutex);
        Entry* e = findEntry(store(), format);
        if (!e || !store().foreign || e->data) {
            // The content changed while we fetched: the fetched copy is nobody's.
            HANDLE current = e ? e->data : nullptr;
            releaseHandle(format, fetched);
            return current;
        }
        e->data = fetched;
        return fetched;
    }
    if (owner && IsWindow(owner)) SendMessage(owner, WM_RENDERFORMAT, format, 0);
    std::lock_guard lock(gMutex);
    store().rendering = 0;
    Entry* e = findEntry(store(), format);
    return e ? e->data : nullptr;
}

HANDLE makeConverted(UINT from, HANDLE source, UINT format) {
    if (isTextFormat(format)) return convertText(source, from, format);
    if (format == CF_DIB) return dibFromBitmap(static_cast<HBITMAP>(source));
    if (format == CF_BITMAP) return bitmapFromDib(source);
    return nullptr;
}

HANDLE dataOf(UINT format) {
    UINT from;
    {
        std::lock_guard lock(gMutex);
        Store& s = store();
        if (findEntry(s, format)) {
            from = 0;
        } else {
            auto made = s.made.find(format);
            if (made != s.made.end()) return made->second;
            from = sourceFor(s, format);
            if (!from) return nullptr;
        }
    }
    if (!from) return realData(format);
    HANDLE source = realData(from);
    if (!source) return nullptr;
    HANDLE converted = makeConverted(from, source, format);
    std::lock_guard lock(gMutex);
    Store& s = store();
    auto made = s.made.find(format);
    if (made != s.made.end() || !sourceFor(s, format)) {
        releaseHandle(format, converted);
        return made != s.made.end() ? made->second : nullptr;
    }
    if (converted) s.made[format] = converted;
    return converted;
}

std::vector<UINT> formatsLocked(Store& s) {
    std::vector<UINT> formats;
    for (const Entry& e : s.entries)
        formats.push_back(e.format);
    auto addMade = [&](UINT format) {
        if (std::find(formats.begin(), formats.end(), format) == formats.end() &&
            sourceFor(s, format))
            formats.push_back(format);
    };
    for (UINT format : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT, CF_BITMAP, CF_DIB})
        addMade(format);
    return formats;
}

} // namespace

bool isGdiFormat(UINT format) {
    return format == CF_BITMAP || format == CF_PALETTE || format == CF_DSPBITMAP ||
           (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST);
}

bool isKeptFormat(UINT format) {
    return format == CF_OWNERDISPLAY || format == CF_ENHMETAFILE ||
           (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST);
}

std::vector<UINT> availableFormats() {
    std::lock_guard lock(gMutex);
    return formatsLocked(store());
}

bool copyFormatBytes(UINT format, std::string& bytes) {
    UINT asked = format == CF_BITMAP ? static_cast<UINT>(CF_DIB) : format;
    HANDLE data = dataOf(asked);
    if (!data || isKeptFormat(asked)) return false;
    std::lock_guard lock(gMutex);
    // The block may have gone with the content while we were away from the lock.
    bool present = false;
    for (const Entry& e : store().entries)
        present = present || e.data == data;
    for (const auto& made : store().made)
        present = present || made.second == data;
    if (!present) return false;
    bytes = blockBytes(data);
    return true;
}

void adoptForeignFormats(const std::vector<UINT>& formats) {
    HWND oldOwner;
    std::vector<Entry> old;
    {
        std::lock_guard lock(gMutex);
        Store& s = store();
        oldOwner = s.foreign ? nullptr : s.owner;
        old = takeContent(s);
        s.owner = nullptr;
        s.foreign = true;
        for (UINT format : formats)
            s.entries.push_back(Entry{format, nullptr});
    }
    if (oldOwner && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
    releaseAll(old);
}

bool holdsForeignContent() {
    std::lock_guard lock(gMutex);
    return store().foreign;
}

bool contentBeingBuilt() {
    std::lock_guard lock(gMutex);
    return store().openThread != 0 && store().changedSinceOpen;
}

} // namespace platform::clipboard

using namespace platform::clipboard;

BOOL WINAPI OpenClipboard(HWND owner) {
    if (owner && !IsWindow(owner)) return platform::fail(ERROR_INVALID_WINDOW_HANDLE);
    {
        std::lock_guard lock(gMutex);
        Store& s = store();
        if (s.openThread && !openedByCaller(s)) return platform::fail(ERROR_ACCESS_DENIED);
        bool reopened = openedByCaller(s);
        s.openThread = GetCurrentThreadId();
        s.openWindow = owner;
        if (!reopened) {
            s.emptiedSinceOpen = false;
            s.changedSinceOpen = false;
        }
    }
    desktopRefresh();
    return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
    bool publish;
    {
        std::lock_guard lock(gMutex);
        Store& s = store();
        if (!openedByCaller(s)) return platform::fail(ERROR_CLIPBOARD_NOT_OPEN);
        publish = s.changedSinceOpen && !s.foreign;
        s.openThread = 0;
        s.openWindow = nullptr;
    }
    if (publish) desktopPublish();
    return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
    HWND oldOwner;
    std::vector<Entry> old;
    {
        std::lock_guard lock(gMutex);
        Store& s = store();
        if (!openedByCaller(s)) return platform::fail(ERROR_CLIPBOARD_NOT_OPEN);
        oldOwner = s.foreign ? nullptr : s.owner;
        old = takeContent(s);
        s.owner = s.openWindow;
        s.foreign = false;
        s.emptiedSinceOpen = true;
        s.changedSinceOpen = true;
    }
    // The owner frees what it kept for the clipboard (private formats) when it hears this.
    if (oldOwner && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
    releaseAll(old);
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
    if (format == 0) {
        platform::setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE replaced = nullptr;
    {
        std::lock_guard lock(gMutex);
        Store& s = store();
        bool rendering = s.rendering == format && data != nullptr;
        if (!openedByCaller(s) && !rendering) {
            platform::setLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        // A promise needs an owner to keep it.
        if (!data && !s.owner) {
            platform::setLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        if (s.foreign) {
            // Adding to another program's content without emptying it first makes it ours: what
            // was fetched stays, what was only offered goes (nobody could render it later).
            std::erase_if(s.entries, [](const Entry& e) { return e.data == nullptr; });
            s.foreign = false;
        }
        if (Entry* e = findEntry(s, format)) {
            if (e->data != data) replaced = e->data;
            e->data = data;
        } else {
            s.entries.push_back(Entry{format, data});
        }
        // Converted copies of the old content are stale now.
        for (auto it = s.made.begin(); it != s.made.end();) {
            if (sourceFor(s, it->first) == format || it->first == format) {
                if (it->second != data) releaseHandle(it->first, it->second);
                it = s.made.erase(it);
            } else {
                ++it;
            }
        }
        ++s.sequence;
        s.changedSinceOpen = s.changedSinceOpen || !rendering;
    }
    releaseHandle(format, replaced);
    platform::setLastError(ERROR_SUCCESS);
    return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
    {
        std::lock_guard lock(gMutex);
        if (!openedByCaller(store())) {
            platform::setLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
    }
    HANDLE data = dataOf(format);
    if (!data) platform::setLastError(ERROR_NOT_FOUND);
    return data;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    desktopRefresh();
    std::vector<UINT> formats = availableFormats();
    BOOL present = std::find(formats.begin(), formats.end(), format) != formats.end();
    platform::setLastError(present ? ERROR_SUCCESS : ERROR_NOT_FOUND);
    return present;
}

int WINAPI CountClipboardFormats(void) {
    desktopRefresh();
    return static_cast<int>(availableFormats().size());
}

int WINAPI GetPriorityClipboardFormat(UINT* formats, int count) {
    desktopRefresh();
    std::vector<UINT> have = availableFormats();
    if (have.empty()) return 0;
    for (int i = 0; formats && i < count; ++i)
        if (std::find(have.begin(), have.end(), formats[i]) != have.end())
            return static_cast<int>(formats[i]);
    return -1;
}

UINT WINAPI EnumClipboardFormats(UINT format) {
    std::vector<UINT> formats;
    {
        std::lock_guard lock(gMutex);
        Store& s = store();
        if (!openedByCaller(s)) {
            platform::setLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return 0;
        }
        formats = formatsLocked(s);
    }
    platform::setLastError(ERROR_SUCCESS);
    if (format == 0) return formats.empty() ? 0 : formats.front();
    auto it = std::find(formats.begin(), formats.end(), format);
    if (it == formats.end() || ++it == formats.end()) return 0;
    return *it;
}

UINT WINAPI RegisterClipboardFormat(LPCSTR name) {
    if (!name || !*name) {
        platform::setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ATOM atom = platform::atomAdd(name);
    if (!atom) platform::setLastError(ERROR_INVALID_PARAMETER);
    return atom;
}

int WINAPI GetClipboardFormatName(UINT format, LPSTR name, int size) {
    std::string text;
    if (format < 0xC000 || format > 0xFFFF || !platform::atomName(static_cast<ATOM>(format), &text)) {
        platform::setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!name || size <= 0) {
        platform::setLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(platform::copyTextOut(text, name, size));
}

HWND WINAPI GetClipboardOwner(void) {
    desktopRefresh();
    HWND owner;
    {
        std::lock_guard lock(gMutex);
        owner = store().owner;
    }
    // The content outlives a destroyed owner; nobody owns it then.
    return owner && IsWindow(owner) ? owner : nullptr;
}

HWND WINAPI GetOpenClipboardWindow(void) {
    std::lock_guard lock(gMutex);
    return store().openWindow;
}

DWORD WINAPI GetClipboardSequenceNumber(void) {
    desktopRefresh();
    std::lock_guard lock(gMutex);
    return store().sequence;
}
