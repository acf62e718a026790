// An INI file held as its lines: finding, reading and changing entries.
#include "profile_document.h"

#include <strings.h>

namespace platform::profile {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text) {
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

} // namespace

// For "  Key = a=b ", the name is "Key" and the value "a=b", since only the first '=' splits. A
// line with no '=' is an entry with its key alone and hasEquals false. A line such as "=x" has an
// empty key and stays Other.
Document::Line Document::parseLine(std::string_view raw) {
    std::string_view text = trimmed(raw);
    Line line{Kind::Other, std::string(raw), {}, {}};
    if (text.empty() || text[0] == ';') return line;
    if (text[0] == '[') {
        // The last ']' closes the name, so a name holding ']' reads back as written.
        size_t close = text.rfind(']');
        if (close == std::string_view::npos) return line;
        line.kind = Kind::Section;
        line.name = trimmed(text.substr(1, close - 1));
        return line;
    }
    size_t equals = text.find('=');
    std::string_view key = trimmed(text.substr(0, equals));
    if (key.empty()) return line;
    line.kind = Kind::Entry;
    line.name = key;
    line.hasEquals = equals != std::string_view::npos;
    if (line.hasEquals) line.value = trimmed(text.substr(equals + 1));
    return line;
}

Document Document::parse(std::string_view text) {
    Document document;
    // A UTF-8 byte order mark at the start is dropped before parsing and is not written back by
    // text().
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
    size_t firstBreak = text.find('\n');
    // Only the first line break decides the ending. A text with no '\n' at all keeps the CRLF
    // default.
    if (firstBreak != std::string_view::npos && (firstBreak == 0 || text[firstBreak - 1] != '\r')) {
        document.lineEnd_ = "\n";
    }
    bool inSection = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // A last line with no line break is still read. A text that ends in a break gives no extra
        // empty line, because the loop stops once the text is used up.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        Line line = parseLine(raw);
        // Once a header is seen this stays true, so every later line keeps its parsed kind.
        inSection = inSection || line.kind == Kind::Section;
        // Entries before the first section belong to no section and are only kept.
        if (!inSection) line.kind = Kind::Other;
        document.lines_.push_back(std::move(line));
    }
    return document;
}

// Each line, the last included, is followed by lineEnd_, so a file that had no final line break
// gains one when rewritten.
std::string Document::text() const {
    std::string out;
    for (const Line& line : lines_)
        out += line.raw + lineEnd_;
    return out;
}

// A name that appears in several headers is listed once for each header.
std::vector<std::string> Document::sectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Section) names.push_back(line.name);
    }
    return names;
}

// Only the first matching header counts, and the range stops at the next header of any name. For
// [A], x=1, [B] the range of "A" is (0, 2). The entries of a later duplicate [A] are never
// reached.
std::optional<std::pair<size_t, size_t>> Document::sectionRange(std::string_view section) const {
    section = trimmed(section);
    for (size_t header = 0; header < lines_.size(); ++header) {
        if (lines_[header].kind != Kind::Section || !sameName(lines_[header].name, section)) {
            continue;
        }
        size_t end = header + 1;
        while (end < lines_.size() && lines_[end].kind != Kind::Section)
            ++end;
        return std::make_pair(header, end);
    }
    return std::nullopt;
}

// The first matching key wins, and lines of kind Other are never matched.
std::optional<size_t> Document::findEntry(size_t begin, size_t end, std::string_view key) const {
    key = trimmed(key);
    for (size_t i = begin; i < end; ++i) {
        if (lines_[i].kind == Kind::Entry && sameName(lines_[i].name, key)) return i;
    }
    return std::nullopt;
}

bool Document::hasSection(std::string_view section) const {
    return sectionRange(section).has_value();
}

std::vector<Document::Entry> Document::entries(std::string_view section) const {
    std::vector<Entry> found;
    auto range = sectionRange(section);
    if (!range) return found;
    for (size_t i = range->first + 1; i < range->second; ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Entry) found.push_back({line.name, line.value, line.hasEquals});
    }
    return found;
}

std::optional<std::string> Document::value(std::string_view section, std::string_view key) const {
    auto range = sectionRange(section);
    if (!range) return std::nullopt;
    std::optional<size_t> entry = findEntry(range->first + 1, range->second, key);
    if (!entry) return std::nullopt;
    return lines_[*entry].value;
}

bool Document::set(std::string_view section, std::string_view key, std::string_view value) {
    section = trimmed(section);
    key = trimmed(key);
    auto range = sectionRange(section);
    if (!range) {
        // A new section goes at the end, set off from what is above it by a blank line.
        if (!lines_.empty() && !trimmed(lines_.back().raw).empty()) lines_.push_back(parseLine(""));
        lines_.push_back(parseLine("[" + std::string(section) + "]"));
        // The new section has no entries, so the range covers only its header, and the entry below
        // is added right after it.
        range = std::make_pair(lines_.size() - 1, lines_.size());
    }
    std::optional<size_t> entry = findEntry(range->first + 1, range->second, key);
    // An existing key keeps its spelling; a new one follows the section's last entry.
    std::string name = entry ? lines_[*entry].name : std::string(key);
    // Rebuilding raw from key and value makes the stored value trimmed, just as a re-read would
    // give it.
    Line line = parseLine(name + "=" + std::string(value));
    // Forced because parseLine would read a key starting with ';' or '[' as a comment or a header.
    line.kind = Kind::Entry;
    if (entry) {
        // The old line counts as changed when only its spacing differs, so "k = v" set to "v"
        // returns true and rewrites it as "k=v".
        bool same = lines_[*entry].raw == line.raw;
        lines_[*entry] = std::move(line);
        return !same;
    }
    // A new key goes after the section's last entry, so comments and blank lines that close the
    // section stay below it. In a section with no entries it goes right after the header.
    size_t at = range->first + 1;
    for (size_t i = at; i < range->second; ++i) {
        if (lines_[i].kind == Kind::Entry) at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    return true;
}

bool Document::removeKey(std::string_view section, std::string_view key) {
    auto range = sectionRange(trimmed(section));
    if (!range) return false;
    std::optional<size_t> entry = findEntry(range->first + 1, range->second, trimmed(key));
    if (!entry) return false;
    // Only the first matching entry is removed; a later duplicate of the key then becomes visible.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*entry));
    return true;
}

bool Document::removeSection(std::string_view section) {
    auto range = sectionRange(trimmed(section));
    if (!range) return false;
    // Removes the header and every line up to the next header, comments and blank lines included.
    // A later section with the same name stays.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
    return true;
}

bool isWritableSection(std::string_view section) {
    return !trimmed(section).empty() && !hasLineBreak(section);
}

bool isWritableKey(std::string_view key) {
    std::string_view name = trimmed(key);
    // The line-break test runs on the untrimmed key, since trimming removes only blanks. '=' would
    // split the key when read back, a leading '[' would read as a header and a leading ';' as a
    // comment.
    return !name.empty() && !hasLineBreak(key) && name.find('=') == name.npos && name[0] != '[' &&
           name[0] != ';';
}

bool isWritableValue(std::string_view value) {
    return !hasLineBreak(value);
}

std::string unquoted(const std::string& value) {
    // "\"a\"" gives "a". A single quote character alone, or quotes that differ such as 'a", is
    // returned unchanged.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace platform::profile
