// Our RTF reader and writer over RichText: the subset a rich edit 1.0 writes and the files users
// bring from word processors. Reading never fails outright: a malformed file gives what could be
// read and says what was wrong.
#pragma once

#include "ui/richedit/rich_text.h"

#include <string>
#include <string_view>

namespace platform::ui::richedit {

enum class RtfStatus {
    Ok,
    NotRtf,    // does not begin with "{\rtf"
    Truncated, // ends inside a group or a control word
    TooDeep,   // groups nested deeper than kMaxRtfDepth; reading stopped there
    Trailing,  // more groups or text after the document's closing brace (ignored)
};

// How deep groups may nest before reading stops; real files stay far below.
constexpr int kMaxRtfDepth = 200;

struct RtfResult {
    RichText text;
    RtfStatus status = RtfStatus::Ok;
};

// `base` is the format of text the file does not format itself (size and font aside, which RTF
// defines: 12 points in the file's default font).
RtfResult readRtf(std::string_view rtf, const CharFormat& base = CharFormat{});
const char* rtfStatusText(RtfStatus status);

struct RtfWriteOptions {
    // Ends the last paragraph with \par too, as a whole document is written; a selection that
    // stops inside a paragraph is written without it.
    bool finalParagraphMark = true;
};

std::string writeRtf(const RichText& text, const RtfWriteOptions& options = {});

} // namespace platform::ui::richedit
