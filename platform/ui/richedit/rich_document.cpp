// Editing a rich edit's document: text, per-character formats and paragraph alignment.
#include "ui/richedit/rich_document.h"

#include <algorithm>
#include <map>

namespace platform::ui::richedit {
namespace {

// Far more distinct formats than any text uses; past it the table is rebuilt from the text.
constexpr size_t kMaxFormats = 60000;

int countBreaks(const std::string& text) {
    int count = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++count;
    return count;
}

} // namespace

std::string normalizeBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

RichDocument::RichDocument() : formats_{CharFormat{}}, paragraphs_{Alignment::Left} {}

int RichDocument::formatIdAt(int index) const {
    if (formatOf_.empty()) return 0;
    index = std::clamp(index, 0, length() - 1);
    return formatOf_[static_cast<size_t>(index)];
}

const CharFormat& RichDocument::formatAt(int index) const {
    return formats_[static_cast<size_t>(formatIdAt(index))];
}

int RichDocument::snap(int index) const {
    index = std::clamp(index, 0, length());
    if (index > 0 && index < length() && text_[static_cast<size_t>(index) - 1] == '\r' &&
        text_[static_cast<size_t>(index)] == '\n')
        --index;
    return index;
}

int RichDocument::paragraphAt(int index) const {
    index = std::clamp(index, 0, length());
    int p = 0;
    for (size_t at = text_.find("\r\n"); at != std::string::npos && static_cast<int>(at) + 2 <= index;
         at = text_.find("\r\n", at + 2))
        ++p;
    return p;
}

int RichDocument::paragraphStart(int p) const {
    size_t at = 0;
    for (int i = 0; i < p; ++i) {
        size_t brk = text_.find("\r\n", at);
        if (brk == std::string::npos) return length();
        at = brk + 2;
    }
    return static_cast<int>(at);
}

int RichDocument::paragraphEnd(int p) const {
    size_t brk = text_.find("\r\n", static_cast<size_t>(paragraphStart(p)));
    return brk == std::string::npos ? length() : static_cast<int>(brk);
}

void RichDocument::setAlignment(int firstParagraph, int lastParagraph, Alignment align) {
    int last = std::min(lastParagraph, paragraphCount() - 1);
    for (int p = std::max(0, firstParagraph); p <= last; ++p) paragraphs_[static_cast<size_t>(p)] = align;
}

void RichDocument::replace(int start, int end, const std::string& text, const CharFormat& format) {
    RichText piece;
    piece.append(normalizeBreaks(text), format);
    int p = paragraphAt(snap(start));
    piece.paragraphs.assign(static_cast<size_t>(countBreaks(piece.plainText())) + 1, alignment(p));
    replace(start, end, piece);
}

void RichDocument::replace(int start, int end, const RichText& piece) {
    start = snap(start);
    end = snap(end);
    if (end < start) std::swap(start, end);
    int firstParagraph = paragraphAt(start);
    int lastParagraph = paragraphAt(end);

    std::string inserted;
    std::vector<uint16_t> insertedFormats;
    for (const Run& run : piece.runs) {
        uint16_t id = intern(run.format);
        inserted += run.text;
        insertedFormats.insert(insertedFormats.end(), run.text.size(), id);
    }
    text_.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), inserted);
    formatOf_.erase(formatOf_.begin() + start, formatOf_.begin() + end);
    formatOf_.insert(formatOf_.begin() + start, insertedFormats.begin(), insertedFormats.end());

    // The paragraphs the piece ends take its alignments; the paragraph its last part joins keeps
    // the alignment of the paragraph the range ended in.
    int breaks = countBreaks(inserted);
    std::vector<Alignment> aligned(paragraphs_.begin(), paragraphs_.begin() + firstParagraph);
    for (int i = 0; i < breaks; ++i) {
        size_t k = static_cast<size_t>(i);
        aligned.push_back(k < piece.paragraphs.size() ? piece.paragraphs[k] : Alignment::Left);
    }
    aligned.insert(aligned.end(), paragraphs_.begin() + lastParagraph, paragraphs_.end());
    paragraphs_ = std::move(aligned);
    if (formats_.size() > kMaxFormats) compact();
}

RichText RichDocument::slice(int start, int end) const {
    start = snap(start);
    end = snap(end);
    if (end < start) std::swap(start, end);
    RichText out;
    for (int i = start; i < end;) {
        int j = i;
        while (j < end && formatOf_[static_cast<size_t>(j)] == formatOf_[static_cast<size_t>(i)]) ++j;
        out.runs.push_back(Run{text_.substr(static_cast<size_t>(i), static_cast<size_t>(j - i)),
                               format(formatOf_[static_cast<size_t>(i)])});
        i = j;
    }
    out.paragraphs.clear();
    int last = paragraphAt(end);
    for (int p = paragraphAt(start); p <= last; ++p) out.paragraphs.push_back(alignment(p));
    return out;
}

void RichDocument::transform(int start, int end, const std::function<void(CharFormat&)>& change) {
    start = snap(start);
    end = snap(end);
    std::map<uint16_t, uint16_t> changed;
    for (int i = start; i < end; ++i) {
        uint16_t& id = formatOf_[static_cast<size_t>(i)];
        auto it = changed.find(id);
        if (it == changed.end()) {
            CharFormat f = formats_[id];
            change(f);
            it = changed.emplace(id, intern(f)).first;
        }
        id = it->second;
    }
    if (formats_.size() > kMaxFormats) compact();
}

uint16_t RichDocument::intern(const CharFormat& format) {
    for (size_t i = formats_.size(); i-- > 0;)
        if (formats_[i] == format) return static_cast<uint16_t>(i);
    formats_.push_back(format);
    return static_cast<uint16_t>(formats_.size() - 1);
}

// Keeps only the formats still in use; the first stays the empty document's format.
void RichDocument::compact() {
    std::vector<CharFormat> used{formats_[0]};
    std::map<uint16_t, uint16_t> renumber{{0, 0}};
    for (uint16_t& id : formatOf_) {
        auto it = renumber.find(id);
        if (it == renumber.end()) {
            used.push_back(formats_[id]);
            it = renumber.emplace(id, static_cast<uint16_t>(used.size() - 1)).first;
        }
        id = it->second;
    }
    formats_ = std::move(used);
}

} // namespace platform::ui::richedit
