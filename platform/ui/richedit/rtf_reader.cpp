// Reads RTF into RichText. One pass over the bytes with a stack of group states; destinations we
// do not show (style sheets, document information, pictures, anything behind \*) are read with
// the same loop and their content dropped, so a picture's braces or a \bin block cannot confuse
// the group count. Nothing is read past the end and nesting is bounded.
#include "ui/richedit/rtf.h"
#include "ui/text_codec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace platform::ui::richedit {
namespace {

constexpr int kDefaultHeight = 240; // RTF's default size, 12 points (\fs24)
constexpr size_t kMaxWordLength = 32;
constexpr size_t kMaxFaceLength = 31; // what CHARFORMAT's szFaceName holds
constexpr long kMaxParameter = 1000000000L;

enum class Dest : uint8_t { Text, FontTable, ColorTable, Skip };

struct GroupState {
    Dest dest = Dest::Text;
    uint32_t effects = 0;
    int height = kDefaultHeight;
    int offset = 0;
    int font = -1;  // font table number, -1 for the default font
    int color = -1; // colour table index, -1 for automatic
    Alignment align = Alignment::Left;
    int unicodeSkip = 1; // \uc: fallback characters after each \u
};

struct FontEntry {
    std::string face;
    uint8_t charSet = 0;
    uint8_t pitchAndFamily = 0;
};

enum class Act : uint8_t {
    Effect, Underline, UnderlineNone, Size, Font, Color, Plain, Par, Pard, Align, Tab, Char,
    Up, Down, Unicode, UnicodeSkip, DefaultFont, Binary, FontTable, ColorTable, SkipDest,
    FontCharSet, FontFamily, FontPitch, Red, Green, Blue,
};

struct Word {
    const char* name;
    Act act;
    uint32_t value = 0;
};

// Control words with a meaning here; everything else is skipped.
constexpr Word kWords[] = {
    {"b", Act::Effect, kBold}, {"i", Act::Effect, kItalic}, {"strike", Act::Effect, kStrikeOut},
    {"striked", Act::Effect, kStrikeOut}, {"protect", Act::Effect, kProtected},
    {"ul", Act::Underline}, {"uld", Act::Underline}, {"uldb", Act::Underline},
    {"uldash", Act::Underline}, {"uldashd", Act::Underline}, {"uldashdd", Act::Underline},
    {"ulth", Act::Underline}, {"ulw", Act::Underline}, {"ulwave", Act::Underline},
    {"ulnone", Act::UnderlineNone}, {"fs", Act::Size}, {"f", Act::Font}, {"cf", Act::Color},
    {"plain", Act::Plain}, {"par", Act::Par}, {"line", Act::Par}, {"sect", Act::Par},
    {"page", Act::Par}, {"row", Act::Par}, {"pard", Act::Pard},
    {"ql", Act::Align, static_cast<uint32_t>(Alignment::Left)},
    {"qj", Act::Align, static_cast<uint32_t>(Alignment::Left)},
    {"qc", Act::Align, static_cast<uint32_t>(Alignment::Center)},
    {"qr", Act::Align, static_cast<uint32_t>(Alignment::Right)},
    {"tab", Act::Tab}, {"cell", Act::Tab},
    {"emdash", Act::Char, 0x97}, {"endash", Act::Char, 0x96}, {"lquote", Act::Char, 0x91},
    {"rquote", Act::Char, 0x92}, {"ldblquote", Act::Char, 0x93}, {"rdblquote", Act::Char, 0x94},
    {"bullet", Act::Char, 0x95}, {"emspace", Act::Char, ' '}, {"enspace", Act::Char, ' '},
    {"up", Act::Up}, {"dn", Act::Down}, {"u", Act::Unicode}, {"uc", Act::UnicodeSkip},
    {"deff", Act::DefaultFont}, {"bin", Act::Binary},
    {"fonttbl", Act::FontTable}, {"colortbl", Act::ColorTable},
    {"fcharset", Act::FontCharSet}, {"fprq", Act::FontPitch},
    {"fnil", Act::FontFamily, 0x00}, {"froman", Act::FontFamily, 0x10},
    {"fswiss", Act::FontFamily, 0x20}, {"fmodern", Act::FontFamily, 0x30},
    {"fscript", Act::FontFamily, 0x40}, {"fdecor", Act::FontFamily, 0x50},
    {"ftech", Act::FontFamily, 0x00}, {"fbidi", Act::FontFamily, 0x00},
    {"red", Act::Red}, {"green", Act::Green}, {"blue", Act::Blue},
    // Destinations whose content is not text of the document.
    {"stylesheet", Act::SkipDest}, {"info", Act::SkipDest}, {"pict", Act::SkipDest},
    {"object", Act::SkipDest}, {"header", Act::SkipDest}, {"headerl", Act::SkipDest},
    {"headerr", Act::SkipDest}, {"headerf", Act::SkipDest}, {"footer", Act::SkipDest},
    {"footerl", Act::SkipDest}, {"footerr", Act::SkipDest}, {"footerf", Act::SkipDest},
    {"footnote", Act::SkipDest}, {"fldinst", Act::SkipDest}, {"listtable", Act::SkipDest},
    {"listoverridetable", Act::SkipDest}, {"revtbl", Act::SkipDest}, {"rsidtbl", Act::SkipDest},
    {"pn", Act::SkipDest}, {"xe", Act::SkipDest},
    {"tc", Act::SkipDest}, {"txe", Act::SkipDest}, {"filetbl", Act::SkipDest},
    {"annotation", Act::SkipDest}, {"template", Act::SkipDest}, {"nonshppict", Act::SkipDest},
    {"author", Act::SkipDest}, {"title", Act::SkipDest}, {"comment", Act::SkipDest},
};

const Word* findWord(const std::string& name) {
    for (const Word& w : kWords)
        if (name == w.name) return &w;
    return nullptr;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reader {
public:
    Reader(std::string_view in, const CharFormat& base) : in_(in), base_(base) {}

    RtfResult read() {
        RtfResult result;
        if (in_.substr(0, 5) != "{\\rtf") {
            result.status = RtfStatus::NotRtf;
            return result;
        }
        result.status = loop();
        flush();
        out_.paragraphs.back() = closingAlign_.value_or(state_.align);
        result.text = std::move(out_);
        return result;
    }

private:
    RtfStatus loop() {
        while (pos_ < in_.size()) {
            char c = in_[pos_++];
            switch (c) {
            case '{':
                ignorable_ = false;
                if (stack_.size() >= static_cast<size_t>(kMaxRtfDepth)) return RtfStatus::TooDeep;
                flush();
                skipFallback_ = 0;
                stack_.push_back(state_);
                break;
            case '}':
                flush();
                skipFallback_ = 0;
                if (stack_.size() == 1) closingAlign_ = state_.align;
                if (stack_.empty()) return RtfStatus::Trailing;
                state_ = stack_.back();
                stack_.pop_back();
                if (stack_.empty()) return trailing();
                break;
            case '\\':
                if (!escape()) return RtfStatus::Truncated;
                break;
            case '\r':
            case '\n': break;
            default: character(static_cast<unsigned char>(c)); break;
            }
        }
        return RtfStatus::Truncated;
    }

    // After the closing brace only white space or zeros may follow.
    RtfStatus trailing() const {
        for (size_t i = pos_; i < in_.size(); ++i) {
            char c = in_[i];
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t' && c != '\0') return RtfStatus::Trailing;
        }
        return RtfStatus::Ok;
    }

    // After a backslash: a control word, a control symbol or an escaped byte.
    bool escape() {
        if (pos_ >= in_.size()) return false;
        char c = in_[pos_];
        if (isLetter(c)) return controlWord();
        ++pos_;
        switch (c) {
        case '\\':
        case '{':
        case '}': character(static_cast<unsigned char>(c)); return true;
        case '~': character(0xA0); return true;
        case '_': character('-'); return true;
        case '*': ignorable_ = true; return true;
        case '\'': return hexByte();
        case '\r':
        case '\n':
            if (!fallbackTaken()) paragraph();
            return true;
        default: fallbackTaken(); return true; // \- and the like show nothing here
        }
    }

    bool hexByte() {
        if (pos_ + 2 > in_.size()) return false;
        int high = hexValue(in_[pos_]);
        int low = hexValue(in_[pos_ + 1]);
        if (high < 0 || low < 0) return true; // not an escape after all; the bytes read as text
        pos_ += 2;
        auto byte = static_cast<char>(high * 16 + low);
        // An escaped byte in a face name is part of the name, even a ';'.
        if (fallbackTaken()) return true;
        if (state_.dest == Dest::FontTable) {
            if (fontOpen_ && font_.face.size() < kMaxFaceLength) font_.face += byte;
            return true;
        }
        text(byte);
        return true;
    }

    bool controlWord() {
        std::string name;
        while (pos_ < in_.size() && isLetter(in_[pos_])) {
            if (name.size() <= kMaxWordLength) name += in_[pos_];
            ++pos_;
        }
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && isDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        bool hasParameter = false;
        long parameter = 0;
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            hasParameter = true;
            parameter = std::min(kMaxParameter, parameter * 10 + (in_[pos_] - '0'));
            ++pos_;
        }
        if (negative) parameter = -parameter;
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        flush();
        bool ignorable = ignorable_;
        ignorable_ = false;
        if (fallbackTaken()) return true;
        const Word* word = name.size() <= kMaxWordLength ? findWord(name) : nullptr;
        if (ignorable) {
            state_.dest = Dest::Skip;
            return true;
        }
        if (word) return act(*word, hasParameter, static_cast<int>(parameter));
        return true;
    }

    bool act(const Word& word, bool hasParameter, int parameter) {
        bool on = !hasParameter || parameter != 0;
        GroupState& s = state_;
        if (s.dest == Dest::Skip && word.act != Act::Binary) return true;
        switch (word.act) {
        case Act::Effect: s.effects = on ? (s.effects | word.value) : (s.effects & ~word.value); break;
        case Act::Underline: s.effects = on ? (s.effects | kUnderline) : (s.effects & ~kUnderline); break;
        case Act::UnderlineNone: s.effects &= ~kUnderline; break;
        case Act::Size:
            if (hasParameter && parameter > 0) s.height = std::min(parameter, 3276) * 10;
            break;
        case Act::Font:
            if (s.dest == Dest::FontTable) startFont(parameter);
            else s.font = parameter;
            break;
        case Act::Color: s.color = parameter; break;
        case Act::Plain:
            s.effects = 0;
            s.height = kDefaultHeight;
            s.offset = 0;
            s.font = -1;
            s.color = -1;
            break;
        case Act::Par: paragraph(); break;
        case Act::Pard: s.align = Alignment::Left; break;
        case Act::Align: s.align = static_cast<Alignment>(word.value); break;
        case Act::Tab: text('\t'); break;
        case Act::Char: text(static_cast<char>(word.value)); break;
        case Act::Up: s.offset = std::clamp(hasParameter ? parameter : 6, -3276, 3276) * 10; break;
        case Act::Down: s.offset = -std::clamp(hasParameter ? parameter : 6, -3276, 3276) * 10; break;
        case Act::Unicode: if (hasParameter) unicode(parameter); break;
        case Act::UnicodeSkip: s.unicodeSkip = std::clamp(parameter, 0, 8); break;
        case Act::DefaultFont: defaultFont_ = parameter; break;
        case Act::Binary: {
            // Raw bytes follow; they may hold anything, braces included.
            size_t count = static_cast<size_t>(std::max(parameter, 0));
            if (count > in_.size() - pos_) return false;
            pos_ += count;
            break;
        }
        case Act::FontTable: s.dest = Dest::FontTable; break;
        case Act::ColorTable:
            s.dest = Dest::ColorTable;
            resetColor();
            break;
        case Act::SkipDest: s.dest = Dest::Skip; break;
        case Act::FontCharSet: font_.charSet = static_cast<uint8_t>(std::clamp(parameter, 0, 255)); break;
        case Act::FontFamily: font_.pitchAndFamily = static_cast<uint8_t>((font_.pitchAndFamily & 0x0F) | word.value); break;
        case Act::FontPitch:
            font_.pitchAndFamily = static_cast<uint8_t>((font_.pitchAndFamily & 0xF0) | std::clamp(parameter, 0, 2));
            break;
        case Act::Red: red_ = std::clamp(parameter, 0, 255); colorGiven_ = true; break;
        case Act::Green: green_ = std::clamp(parameter, 0, 255); colorGiven_ = true; break;
        case Act::Blue: blue_ = std::clamp(parameter, 0, 255); colorGiven_ = true; break;
        }
        return true;
    }

    // A \u character: its Windows-1252 byte when the code page has one, else the fallback text
    // that follows it (or '?' when the writer left none).
    void unicode(int parameter) {
        int code = parameter < 0 ? parameter + 65536 : parameter;
        if (code < 0 || code > 0xFFFF) return;
        char byte = unicodeToAnsi(static_cast<char16_t>(code));
        bool mapped = byte != '?' || code == '?';
        if (mapped || state_.unicodeSkip == 0) text(byte);
        if (mapped) skipFallback_ = state_.unicodeSkip;
    }

    // Whether the item just read stands in for a \u character already taken.
    bool fallbackTaken() {
        if (skipFallback_ == 0) return false;
        --skipFallback_;
        return true;
    }

    void character(unsigned char c) {
        if (fallbackTaken()) return;
        text(static_cast<char>(c));
    }

    void text(char c) {
        switch (state_.dest) {
        case Dest::Text:
            if (c == '\0' || (static_cast<unsigned char>(c) < 0x20 && c != '\t')) return;
            pending_ += c;
            break;
        case Dest::FontTable:
            if (c == ';') commitFont();
            else if (fontOpen_ && font_.face.size() < kMaxFaceLength && static_cast<unsigned char>(c) >= 0x20)
                font_.face += c;
            break;
        case Dest::ColorTable:
            if (c == ';') {
                colors_.push_back(colorGiven_ ? std::optional<uint32_t>(red_ | green_ << 8 | blue_ << 16)
                                              : std::nullopt);
                resetColor();
            }
            break;
        case Dest::Skip: break;
        }
    }

    void paragraph() {
        if (state_.dest != Dest::Text) return;
        flush();
        out_.append("\r\n", effective());
        out_.paragraphs.back() = state_.align;
        out_.paragraphs.push_back(Alignment::Left);
    }

    void startFont(int number) {
        commitFont();
        fontOpen_ = true;
        fontNumber_ = number;
        font_ = FontEntry{};
    }

    void commitFont() {
        if (!fontOpen_) return;
        size_t end = font_.face.find_last_not_of(' ');
        font_.face.resize(end == std::string::npos ? 0 : end + 1);
        size_t start = font_.face.find_first_not_of(' ');
        font_.face.erase(0, start == std::string::npos ? font_.face.size() : start);
        fonts_[fontNumber_] = font_;
        fontOpen_ = false;
    }

    void resetColor() {
        red_ = green_ = blue_ = 0;
        colorGiven_ = false;
    }

    // The format the current state gives text, with the font and colour looked up.
    CharFormat effective() const {
        CharFormat f = base_;
        f.height = state_.height;
        f.offset = state_.offset;
        f.effects = state_.effects | kAutoColor;
        f.color = 0;
        const FontEntry* font = lookupFont(state_.font);
        if (!font) font = lookupFont(defaultFont_);
        if (font && !font->face.empty()) {
            f.face = font->face;
            f.charSet = font->charSet;
            f.pitchAndFamily = font->pitchAndFamily;
        }
        if (state_.color >= 0 && static_cast<size_t>(state_.color) < colors_.size() &&
            colors_[static_cast<size_t>(state_.color)]) {
            f.color = *colors_[static_cast<size_t>(state_.color)];
            f.effects &= ~kAutoColor;
        }
        return f;
    }

    const FontEntry* lookupFont(int number) const {
        auto it = fonts_.find(number);
        return it == fonts_.end() ? nullptr : &it->second;
    }

    void flush() {
        if (pending_.empty()) return;
        out_.append(pending_, effective());
        pending_.clear();
    }

    std::string_view in_;
    size_t pos_ = 0;
    CharFormat base_;
    GroupState state_;
    std::vector<GroupState> stack_;
    RichText out_;
    std::string pending_;
    std::optional<Alignment> closingAlign_;
    std::map<int, FontEntry> fonts_;
    std::vector<std::optional<uint32_t>> colors_;
    int defaultFont_ = 0;
    bool fontOpen_ = false;
    int fontNumber_ = 0;
    FontEntry font_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorGiven_ = false;
    bool ignorable_ = false;
    int skipFallback_ = 0;
};

} // namespace

RtfResult readRtf(std::string_view rtf, const CharFormat& base) {
    return Reader(rtf, base).read();
}

const char* rtfStatusText(RtfStatus status) {
    switch (status) {
    case RtfStatus::Ok: return "read";
    case RtfStatus::NotRtf: return "not RTF: it does not begin with {\\rtf";
    case RtfStatus::Truncated: return "the RTF ends before its last group is closed";
    case RtfStatus::TooDeep: return "the RTF nests groups too deeply";
    case RtfStatus::Trailing: return "data follows the end of the RTF";
    }
    return "unknown";
}

} // namespace platform::ui::richedit
