// Reading and writing dialog templates in the standard binary layouts.
#include "ui/dialogs/dialog_template.h"

#include <cstring>

namespace platform::dialogs {
namespace {

// The predefined control classes a template names by atom.
const char* atomClass(WORD atom) {
    // Converts between dialog templates in their binary layout and DialogLayout records. Reading
    // goes through Reader, a bounds-checked cursor whose failure flag, once cleared, is never set
    // again. readTemplate parses the header, the optional font block and the items in order, then
    // drops the whole result if the flag has fallen. Writing builds a plain DLGTEMPLATE from a
    // VEKDLG into Writer's growing byte vector, never the extended form, and pads each item to a
    // four-byte boundary.
    switch (atom) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return nullptr;
    }
}

class Reader {
public:
    Reader(const uint8_t* data, size_t limit) : data_(data), limit_(limit) {}
    bool ok() const { return ok_; }
    size_t at() const { return at_; }
    // Rounds up to a multiple of n, counted from the start of the template: at offset 10,
    // alignTo(4) moves to 12.
    void alignTo(size_t n) { at_ = (at_ + n - 1) / n * n; }
    template <class T> T get() {
        T value{};
        // An over-long read leaves the cursor in place, returns a zeroed value and clears ok_.
        if (at_ + sizeof(T) > limit_) {
            ok_ = false;
            return value;
        }
        memcpy(&value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    // A UTF-16 string, kept as 8-bit text (characters past 255 become '?').
    std::string text() {
        std::string out;
        while (ok_) {
            WORD c = get<WORD>();
            // Stops at the terminating zero or at the limit; a string cut off by the limit leaves
            // ok_ false.
            if (!ok_ || c == 0) break;
            out += c < 256 ? static_cast<char>(c) : '?';
        }
        return out;
    }
    // A name field: empty, an ordinal (0xFFFF then the number, written "#n" unless `atoms`
    // knows it) or a string.
    std::string nameOrOrdinal(bool atoms) {
        WORD first = get<WORD>();
        // A first WORD of 0 is the empty name.
        if (!ok_ || first == 0) return {};
        if (first == 0xFFFF) {
            WORD ordinal = get<WORD>();
            if (atoms) {
                if (const char* name = atomClass(ordinal)) return name;
            }
            return "#" + std::to_string(ordinal);
        }
        // Not an ordinal, so the cursor steps back and the first WORD is read again as the
        // string's first character.
        at_ -= sizeof(WORD);
        return text();
    }

private:
    const uint8_t* data_;
    size_t limit_;
    size_t at_ = 0;
    bool ok_ = true;
};

class Writer {
public:
    template <class T> void put(T value) {
        auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void text(const char* s) {
        for (; s && *s; ++s)
            put<WORD>(static_cast<unsigned char>(*s));
        put<WORD>(0);
    }
    void alignTo(size_t n) {
        while (bytes.size() % n)
            bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

void readItem(Reader& in, bool extended, DialogItemLayout& item) {
    in.alignTo(4);
    // Extended items put the help id and exStyle before style, while the plain layout has style
    // first.
    if (extended) {
        in.get<DWORD>(); // help id
        item.exStyle = in.get<DWORD>();
        item.style = in.get<DWORD>();
    } else {
        item.style = in.get<DWORD>();
        item.exStyle = in.get<DWORD>();
    }
    item.x = in.get<short>();
    item.y = in.get<short>();
    item.cx = in.get<short>();
    item.cy = in.get<short>();
    // Ids are 32-bit in the extended layout and 16-bit in the plain one.
    item.id = extended ? in.get<DWORD>() : in.get<WORD>();
    item.className = in.nameOrOrdinal(true);
    item.text = in.nameOrOrdinal(false);
    // This is the creation-data byte count. The loop copies the bytes one at a time and stops
    // early on a short read.
    WORD extra = in.get<WORD>();
    for (WORD i = 0; i < extra && in.ok(); ++i)
        item.creationData.push_back(in.get<uint8_t>());
}

} // namespace

std::optional<DialogLayout> readTemplate(const void* data, size_t limit) {
    if (!data) return std::nullopt;
    Reader in(static_cast<const uint8_t*>(data), limit);
    DialogLayout layout;
    WORD version = in.get<WORD>();
    WORD signature = in.get<WORD>();
    // An extended header starts with version 1 and signature 0xFFFF. Any other first DWORD is the
    // plain template's style.
    bool extended = version == 1 && signature == 0xFFFF;
    WORD count;
    if (extended) {
        in.get<DWORD>(); // help id
        layout.exStyle = in.get<DWORD>();
        layout.style = in.get<DWORD>();
    } else {
        // Rebuilds the style DWORD from the two WORDs already read, low word first.
        layout.style = static_cast<DWORD>(version) | (static_cast<DWORD>(signature) << 16);
        layout.exStyle = in.get<DWORD>();
    }
    count = in.get<WORD>();
    layout.x = in.get<short>();
    layout.y = in.get<short>();
    layout.cx = in.get<short>();
    layout.cy = in.get<short>();
    layout.menu = in.nameOrOrdinal(false);
    layout.className = in.nameOrOrdinal(false);
    layout.title = in.text();
    // The font block exists only with DS_SETFONT; the extended form adds a weight, an italic byte
    // and a character-set byte.
    if (layout.style & DS_SETFONT) {
        layout.pointSize = in.get<WORD>();
        if (extended) {
            layout.weight = in.get<WORD>();
            layout.italic = in.get<uint8_t>() != 0;
            in.get<uint8_t>(); // character set
        }
        layout.fontName = in.text();
    }
    // Sized from the header's count first. A truncated template breaks out of the loop, and the
    // final ok check drops the whole layout.
    layout.items.resize(count);
    for (DialogItemLayout& item : layout.items) {
        if (!in.ok()) break;
        readItem(in, extended, item);
    }
    if (!in.ok()) return std::nullopt;
    return layout;
}

std::vector<uint8_t> writeTemplate(const VEKDLG& dialog) {
    // A nonzero count with no item array is malformed, so nothing is written.
    if (dialog.itemCount > 0 && !dialog.items) return {};
    Writer out;
    // A font name forces DS_SETFONT, so a reader finds the font block that follows.
    DWORD style = dialog.style | (dialog.fontName ? DS_SETFONT : 0);
    out.put<DWORD>(style);
    out.put<DWORD>(dialog.exStyle);
    out.put<WORD>(static_cast<WORD>(dialog.itemCount));
    for (short v : {dialog.x, dialog.y, dialog.cx, dialog.cy})
        out.put<short>(v);
    out.put<WORD>(0); // no menu
    // A class name is always written as a string, never as an ordinal. A zero WORD means the
    // standard class.
    if (dialog.className)
        out.text(dialog.className);
    else
        out.put<WORD>(0);
    out.text(dialog.title ? dialog.title : "");
    if (style & DS_SETFONT) {
        // A zero size falls back to 8 points, and a missing face name falls back to a fixed
        // default.
        out.put<WORD>(dialog.pointSize ? dialog.pointSize : 8);
        out.text(dialog.fontName ? dialog.fontName : "MS Sans Serif");
    }
    for (UINT i = 0; i < dialog.itemCount; ++i) {
        const VEKDLGITEM& item = dialog.items[i];
        // An item without a class aborts the whole template, so the result is empty.
        if (!item.className) return {};
        out.alignTo(4);
        // WS_CHILD is forced on every item.
        out.put<DWORD>(item.style | WS_CHILD);
        out.put<DWORD>(item.exStyle);
        for (short v : {item.x, item.y, item.cx, item.cy})
            out.put<short>(v);
        // Written as a WORD, the id size of the plain layout.
        out.put<WORD>(item.id);
        out.text(item.className);
        out.text(item.text ? item.text : "");
        out.put<WORD>(0); // no creation data
    }
    return out.bytes;
}

} // namespace platform::dialogs
