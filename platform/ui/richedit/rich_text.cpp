// The plain rich-text model shared by the RTF reader and writer.
#include "ui/richedit/rich_text.h"

namespace platform::ui::richedit {

std::string RichText::plainText() const {
    std::string text;
    for (const Run& run : runs) text += run.text;
    return text;
}

void RichText::append(const std::string& text, const CharFormat& format) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().format == format) {
        runs.back().text += text;
        return;
    }
    runs.push_back(Run{text, format});
}

} // namespace platform::ui::richedit
