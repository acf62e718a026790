// An INI file held as its lines: sections "[name]", entries "key=value", and everything else
// (comments starting with ';', blank lines, text before the first section) kept as written so
// that a rewrite changes only what was asked. Section and key names compare without regard to
// ASCII case; names (in the file and asked for) and values are trimmed of blanks. When a name
// occurs twice, the first wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::profile {

class Document {
public:
    // Reads CRLF or LF text; a rewrite keeps the file's own line ending (CRLF for a new file).
    static Document parse(std::string_view text);
    std::string text() const;

    std::vector<std::string> sectionNames() const;
    bool hasSection(std::string_view section) const;
    struct Entry {
        std::string key;
        std::string value;
        bool hasEquals; // false for a line holding a key alone
    };
    // The section's entries in file order, with their keys and values as trimmed.
    std::vector<Entry> entries(std::string_view section) const;
    // The trimmed value, quotes not yet removed; nothing when the section or key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Each returns whether the document changed.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

private:
    enum class Kind { Other, Section, Entry };
    struct Line {
        Kind kind;
        std::string raw;   // as read, without its line ending
        std::string name;  // section name or key
        std::string value; // entry value
        bool hasEquals = false;
    };

    static Line parseLine(std::string_view raw);
    // Index of the section's header line, and one past its last line.
    std::optional<std::pair<size_t, size_t>> sectionRange(std::string_view section) const;
    std::optional<size_t> findEntry(size_t begin, size_t end, std::string_view key) const;

    std::vector<Line> lines_;
    std::string lineEnd_ = "\r\n";
};

// Whether names and values can be written and read back unchanged in meaning: no line breaks,
// no key that would read as a section, comment or key/value split.
bool isWritableSection(std::string_view section);
bool isWritableKey(std::string_view key);
bool isWritableValue(std::string_view value);

// Removes one pair of matching single or double quotes around a value.
std::string unquoted(const std::string& value);

} // namespace platform::profile
