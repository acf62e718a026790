// RTF as users bring it: whatever is read must write out again and read back into the same runs,
// paragraphs and formats.
#include "ui/richedit/rtf.h"
#include "fuzz_fail.h"

#include <stdint.h>
#include <string_view>

using namespace platform::ui::richedit;

namespace {

bool same(const RichText& a, const RichText& b) {
    if (a.paragraphs != b.paragraphs || a.runs.size() != b.runs.size()) return false;
    for (size_t i = 0; i < a.runs.size(); ++i)
        if (a.runs[i].text != b.runs[i].text || !(a.runs[i].format == b.runs[i].format)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    RtfResult first = readRtf(input);
    if (first.text.plainText().size() > 2 * size) VEK_FUZZ_FAIL(); // text from nowhere
    RtfResult again = readRtf(writeRtf(first.text, RtfWriteOptions{false}));
    if (again.status != RtfStatus::Ok || !same(first.text, again.text)) VEK_FUZZ_FAIL();
    return 0;
}
