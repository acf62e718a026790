// Writes RichText as RTF: a font table and a colour table of what the text uses, then the text
// with \plain and the full format wherever the format changes, and \pard with the alignment
// wherever a paragraph's alignment differs from the one before. Bytes outside printable ASCII are
// written as \'hh of code page 1252, so the file is 7-bit clean.
#include "ui/richedit/rtf.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace platform::ui::richedit {
namespace {

struct FontKey {
    std::string face;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    bool operator==(const FontKey&) const = default;
};

FontKey fontOf(const CharFormat& f) {
    return FontKey{f.face, f.charSet, f.pitchAndFamily};
}

template <class T> int indexOf(std::vector<T>& table, const T& item) {
    auto it = std::find(table.begin(), table.end(), item);
    if (it != table.end()) return static_cast<int>(it - table.begin());
    table.push_back(item);
    return static_cast<int>(table.size()) - 1;
}

const char* familyWord(uint8_t pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return "\\froman";
    case 0x20: return "\\fswiss";
    case 0x30: return "\\fmodern";
    case 0x40: return "\\fscript";
    case 0x50: return "\\fdecor";
    default: return "\\fnil";
    }
}

class Writer {
public:
    Writer(const RichText& text, const RtfWriteOptions& options) : text_(text), options_(options) {
        for (const Run& run : text.runs) {
            indexOf(fonts_, fontOf(run.format));
            if (!(run.format.effects & kAutoColor)) indexOf(colors_, run.format.color);
        }
        if (fonts_.empty()) fonts_.push_back(fontOf(CharFormat{}));
    }

    std::string write() {
        out_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720";
        fontTable();
        colorTable();
        startParagraph();
        for (const Run& run : text_.runs) {
            format(run.format);
            body(run.text);
        }
        if (options_.finalParagraphMark) out_ += "\\par";
        out_ += "\r\n}\r\n";
        return std::move(out_);
    }

private:
    void fontTable() {
        out_ += "{\\fonttbl";
        for (size_t i = 0; i < fonts_.size(); ++i) {
            const FontKey& f = fonts_[i];
            word("{\\f", static_cast<int>(i));
            out_ += familyWord(f.pitchAndFamily);
            if (f.pitchAndFamily & 0x03) word("\\fprq", f.pitchAndFamily & 0x03);
            word("\\fcharset", f.charSet);
            out_ += ' ';
            escaped(f.face);
            out_ += ";}";
        }
        out_ += "}\r\n";
    }

    void colorTable() {
        if (colors_.empty()) return;
        out_ += "{\\colortbl ;";
        for (uint32_t c : colors_) {
            word("\\red", static_cast<int>(c & 0xFF));
            word("\\green", static_cast<int>((c >> 8) & 0xFF));
            word("\\blue", static_cast<int>((c >> 16) & 0xFF));
            out_ += ';';
        }
        out_ += "}\r\n";
    }

    void startParagraph() {
        Alignment align = paragraph_ < text_.paragraphs.size() ? text_.paragraphs[paragraph_]
                                                                : Alignment::Left;
        if (paragraph_ > 0 && align == lastAlign_) return;
        out_ += "\\pard";
        if (align == Alignment::Center) out_ += "\\qc";
        if (align == Alignment::Right) out_ += "\\qr";
        lastAlign_ = align;
        delimit_ = true;
    }

    void format(const CharFormat& f) {
        if (current_ && *current_ == f) return;
        current_ = f;
        out_ += "\\plain";
        word("\\f", indexOf(fonts_, fontOf(f)));
        word("\\fs", (f.height + 5) / 10);
        if (!(f.effects & kAutoColor)) word("\\cf", indexOf(colors_, f.color) + 1);
        if (f.effects & kBold) out_ += "\\b";
        if (f.effects & kItalic) out_ += "\\i";
        if (f.effects & kUnderline) out_ += "\\ul";
        if (f.effects & kStrikeOut) out_ += "\\strike";
        if (f.effects & kProtected) out_ += "\\protect";
        if (f.offset > 0) word("\\up", (f.offset + 5) / 10);
        if (f.offset < 0) word("\\dn", (-f.offset + 5) / 10);
        delimit_ = true;
    }

    void body(const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "\r\n") == 0) {
                out_ += "\\par\r\n";
                ++i;
                ++paragraph_;
                delimit_ = false;
                startParagraph();
                continue;
            }
            char c = text[i];
            if (c == '\t') {
                out_ += "\\tab";
                delimit_ = true;
                continue;
            }
            if (delimit_) out_ += ' ';
            delimit_ = false;
            escapedChar(c);
        }
    }

    // A face name ends at ';' in the font table, so one inside the name is escaped.
    void escaped(const std::string& text) {
        for (char c : text) {
            if (c == ';') out_ += "\\'3b";
            else escapedChar(c);
        }
    }

    void escapedChar(char c) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            out_ += '\\';
            out_ += c;
        } else if (byte < 0x20 || byte >= 0x80) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", byte);
            out_ += hex;
        } else {
            out_ += c;
        }
    }

    void word(const char* name, int value) {
        out_ += name;
        out_ += std::to_string(value);
    }

    const RichText& text_;
    RtfWriteOptions options_;
    std::vector<FontKey> fonts_;
    std::vector<uint32_t> colors_;
    std::string out_;
    std::optional<CharFormat> current_;
    size_t paragraph_ = 0;
    Alignment lastAlign_ = Alignment::Left;
    bool delimit_ = false;
};

} // namespace

std::string writeRtf(const RichText& text, const RtfWriteOptions& options) {
    return Writer(text, options).write();
}

} // namespace platform::ui::richedit
