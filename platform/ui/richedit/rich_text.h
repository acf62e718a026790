// Rich text as plain data: runs of Windows-1252 text, each with one character format, and the
// alignment of every paragraph. Paragraphs end in "\r\n", the way the rich edit control counts
// them. The RTF reader and writer work on this model only, without windows, so they can be tested
// and fuzzed on their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui::richedit {

// Effect bits, the same values as CHARFORMAT's dwEffects.
enum : uint32_t {
    kBold = 0x01,
    kItalic = 0x02,
    kUnderline = 0x04,
    kStrikeOut = 0x08,
    kProtected = 0x10,
    kAutoColor = 0x40000000,
};

struct CharFormat {
    std::string face = "MS Sans Serif";
    int32_t height = 200; // twips
    int32_t offset = 0;   // twips above the base line; negative below it
    uint32_t color = 0;   // 0x00BBGGRR, used unless kAutoColor is set
    uint32_t effects = kAutoColor;
    uint8_t charSet = 0; // ANSI_CHARSET
    uint8_t pitchAndFamily = 0;
    bool operator==(const CharFormat&) const = default;
};

// The PARAFORMAT alignment values.
enum class Alignment : uint16_t { Left = 1, Right = 2, Center = 3 };

struct Run {
    std::string text;
    CharFormat format;
};

struct RichText {
    std::vector<Run> runs;
    // One entry per paragraph: the number of "\r\n" in the text plus one.
    std::vector<Alignment> paragraphs{Alignment::Left};

    std::string plainText() const;
    // Appends text in `format`, joining it to the last run when the format is the same.
    void append(const std::string& text, const CharFormat& format);
};

} // namespace platform::ui::richedit
