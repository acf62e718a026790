// The text a rich edit holds, as it edits it: Windows-1252 characters with paragraph ends as
// "\r\n" (two positions, the way rich edit 1.0 counts), one character format per character
// (kept as an index into a table of the distinct formats) and one alignment per paragraph.
// Replacing a range takes plain text in one format or a piece of rich text; no windows here.
#pragma once

#include "ui/richedit/rich_text.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::ui::richedit {

class RichDocument {
public:
    RichDocument();

    const std::string& text() const { return text_; }
    int length() const { return static_cast<int>(text_.size()); }

    // The format of the character at `index`; at the end, that of the last character, or the
    // default format of an empty document.
    const CharFormat& formatAt(int index) const;
    int formatIdAt(int index) const;
    const CharFormat& format(int id) const { return formats_[static_cast<size_t>(id)]; }

    // The format of an empty document and of text set without one; changing it changes the
    // text that has it.
    const CharFormat& defaultFormat() const { return formats_[0]; }
    void setDefaultFormat(const CharFormat& format) { formats_[0] = format; }

    int paragraphCount() const { return static_cast<int>(paragraphs_.size()); }
    int paragraphAt(int index) const;
    // First position of paragraph `p` and the position of its "\r\n" (or the end).
    int paragraphStart(int p) const;
    int paragraphEnd(int p) const;
    Alignment alignment(int p) const { return paragraphs_[static_cast<size_t>(p)]; }
    void setAlignment(int firstParagraph, int lastParagraph, Alignment align);

    // A position never falls between the two characters of "\r\n".
    int snap(int index) const;

    void replace(int start, int end, const std::string& text, const CharFormat& format);
    void replace(int start, int end, const RichText& piece);
    RichText slice(int start, int end) const;

    // Calls `change` on a copy of every distinct format in [start, end) and stores the result.
    void transform(int start, int end, const std::function<void(CharFormat&)>& change);

private:
    uint16_t intern(const CharFormat& format);
    void compact();

    std::string text_;
    std::vector<uint16_t> formatOf_; // per character
    std::vector<CharFormat> formats_;
    std::vector<Alignment> paragraphs_;
};

// "\r\n", a lone "\r" and a lone "\n" all end a paragraph; they become "\r\n".
std::string normalizeBreaks(const std::string& text);

} // namespace platform::ui::richedit
