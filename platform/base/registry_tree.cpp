// The registry's keys and values as database rows.
#include "registry_tree.h"

#include "clock.h"

#include <winerror.h>
#include <winreg.h>

#include <algorithm>

namespace platform::registry {
namespace {

// The name column's NOCASE collation makes the match case-insensitive, so "software" finds
// "Software". UNIQUE(parent, name) allows at most one row.
std::optional<int64_t> findChild(sqlite3* db, int64_t parent, const std::string& name) {
    Statement find(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    find.bind(1, parent).bindText(2, name);
    if (!find.step()) return std::nullopt;
    return find.integer(0);
}

// Stamps the key's written time. Callers touch a parent when a child is added or removed, and a
// key when its values change.
void touchKey(sqlite3* db, int64_t key) {
    Statement touch(db, "UPDATE keys SET written = ?2 WHERE id = ?1");
    touch.bind(1, key).bind(2, static_cast<int64_t>(clockNowFileTime())).run();
}

// RETURNING hands back the new id on the first step. run() then steps past that row so the
// statement completes, and the parent is touched as changed.
int64_t insertChild(sqlite3* db, int64_t parent, const std::string& name,
                    const std::string& className) {
    Statement insert(db, "INSERT INTO keys(parent, name, class, written) VALUES(?1, ?2, ?3, ?4) "
                         "RETURNING id");
    insert.bind(1, parent).bindText(2, name).bindText(3, className);
    insert.bind(4, static_cast<int64_t>(clockNowFileTime()));
    insert.step();
    int64_t id = insert.integer(0);
    insert.run();
    touchKey(db, parent);
    return id;
}

// Expects the columns name, type and data in that order, as every value query here selects them.
Value readValue(const Statement& row) {
    return Value{row.text(0), static_cast<uint32_t>(row.integer(1)), row.blob(2)};
}

bool isStringType(uint32_t type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Sizes beyond 32 bits are reported as UINT32_MAX.
uint32_t clampedSize(size_t size) {
    return static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
}

} // namespace

// A null or empty path gives no parts, meaning the base key itself. A leading backslash or doubled
// backslashes give ERROR_BAD_PATHNAME, while a single trailing one is dropped: "Software\Vendor\"
// splits into Software and Vendor.
LONG splitKeyPath(const char* path, std::vector<std::string>& parts) {
    parts.clear();
    if (!path || !*path) return ERROR_SUCCESS;
    if (*path == '\\') return ERROR_BAD_PATHNAME;
    std::string_view rest(path);
    while (!rest.empty()) {
        size_t slash = rest.find('\\');
        std::string_view part = rest.substr(0, slash);
        if (part.empty()) return ERROR_BAD_PATHNAME;
        if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
        parts.emplace_back(part);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return ERROR_SUCCESS;
}

bool keyExists(sqlite3* db, int64_t key) {
    Statement find(db, "SELECT 1 FROM keys WHERE id = ?1");
    return find.bind(1, key).step();
}

// Walks one level per part and stops with nullopt at the first missing component; no parts returns
// base.
std::optional<int64_t> findKey(sqlite3* db, int64_t base, const std::vector<std::string>& parts) {
    int64_t key = base;
    for (const std::string& part : parts) {
        std::optional<int64_t> child = findChild(db, key, part);
        if (!child) return std::nullopt;
        key = *child;
    }
    return key;
}

// Existing components are reused and missing ones are inserted, each with className. created
// reflects only the last part: for A\B with A present and B new it is true, and with no parts it
// stays false.
CreatedKey createKey(sqlite3* db, int64_t base, const std::vector<std::string>& parts,
                     const std::string& className) {
    CreatedKey result{base, false};
    for (const std::string& part : parts) {
        std::optional<int64_t> child = findChild(db, result.id, part);
        result.created = !child;
        result.id = child ? *child : insertChild(db, result.id, part, className);
    }
    return result;
}

bool hasSubkeys(sqlite3* db, int64_t key) {
    Statement find(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    return find.bind(1, key).step();
}

// Only the key's own values and row are removed here; parent 0 (a root, or a key already gone)
// skips the touch.
void deleteKey(sqlite3* db, int64_t key) {
    Statement parent(db, "SELECT parent FROM keys WHERE id = ?1");
    bool found = parent.bind(1, key).step();
    int64_t parentId = found ? parent.integer(0) : 0;
    Statement(db, "DELETE FROM vals WHERE key = ?1").bind(1, key).run();
    Statement(db, "DELETE FROM keys WHERE id = ?1").bind(1, key).run();
    if (parentId) touchKey(db, parentId);
}

// Rows are ordered by name under NOCASE, so an index means the same subkey while the tree is
// unchanged. An index past the end gives nullopt.
std::optional<SubkeyEntry> subkeyAt(sqlite3* db, int64_t key, uint32_t index) {
    Statement find(db, "SELECT name, class, written FROM keys WHERE parent = ?1 "
                       "ORDER BY name LIMIT 1 OFFSET ?2");
    if (!find.bind(1, key).bind(2, index).step()) return std::nullopt;
    return SubkeyEntry{find.text(0), find.text(1), static_cast<uint64_t>(find.integer(2))};
}

std::optional<Value> findValue(sqlite3* db, int64_t key, std::string_view name) {
    Statement find(db, "SELECT name, type, data FROM vals WHERE key = ?1 AND name = ?2");
    if (!find.bind(1, key).bindText(2, name).step()) return std::nullopt;
    return readValue(find);
}

// rowid order is first-write order. setValue's upsert updates rows in place, so rewriting a value
// keeps its position.
std::optional<Value> valueAt(sqlite3* db, int64_t key, uint32_t index) {
    Statement find(db, "SELECT name, type, data FROM vals WHERE key = ?1 "
                       "ORDER BY rowid LIMIT 1 OFFSET ?2");
    if (!find.bind(1, key).bind(2, index).step()) return std::nullopt;
    return readValue(find);
}

void setValue(sqlite3* db, int64_t key, std::string_view name, uint32_t type, const void* data,
              size_t size) {
    Statement upsert(db, "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                         "ON CONFLICT(key, name) DO UPDATE SET type = ?3, data = ?4");
    upsert.bind(1, key).bindText(2, name).bind(3, type).bindBlob(4, data, size).run();
    touchKey(db, key);
}

// RETURNING yields a row only if something was deleted; run() finishes the statement before the
// key is touched.
bool deleteValue(sqlite3* db, int64_t key, std::string_view name) {
    Statement remove(db, "DELETE FROM vals WHERE key = ?1 AND name = ?2 RETURNING 1");
    bool found = remove.bind(1, key).bindText(2, name).step();
    if (found) remove.run();
    if (found) touchKey(db, key);
    return found;
}

// Name and class lengths are byte counts of the stored text. A missing key keeps the default class
// and time. maxValueData measures returnedData, so any terminators it adds are counted.
KeyInfo keyInfo(sqlite3* db, int64_t key) {
    KeyInfo info;
    Statement self(db, "SELECT class, written FROM keys WHERE id = ?1");
    if (self.bind(1, key).step()) {
        info.className = self.text(0);
        info.written = static_cast<uint64_t>(self.integer(1));
    }
    Statement subkeys(db,
                      "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0), "
                      "ifnull(max(length(CAST(class AS BLOB))), 0) FROM keys WHERE parent = ?1");
    subkeys.bind(1, key).step();
    info.subkeys = clampedSize(subkeys.integer(0));
    info.maxSubkeyName = clampedSize(subkeys.integer(1));
    info.maxClassName = clampedSize(subkeys.integer(2));
    Statement values(db, "SELECT name, type, data FROM vals WHERE key = ?1");
    values.bind(1, key);
    while (values.step()) {
        Value value = readValue(values);
        ++info.values;
        info.maxValueName = std::max(info.maxValueName, clampedSize(value.name.size()));
        info.maxValueData = std::max(info.maxValueData, clampedSize(returnedData(value).size()));
    }
    return info;
}

// String types get missing terminators appended. REG_SZ "ab" becomes "ab\0", and REG_MULTI_SZ
// "a\0" gains one more zero. An empty REG_MULTI_SZ becomes two zeros, but a one-byte one needs
// only one.
std::string returnedData(const Value& value) {
    std::string data = value.data;
    if (!isStringType(value.type)) return data;
    size_t zeros = value.type == REG_MULTI_SZ && data.size() != 1 ? 2 : 1;
    size_t trailing = 0;
    while (trailing < zeros && trailing < data.size() && data[data.size() - 1 - trailing] == 0) {
        ++trailing;
    }
    data.append(zeros - trailing, '\0');
    return data;
}

} // namespace platform::registry
