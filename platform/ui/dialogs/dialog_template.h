// Dialog templates in the standard binary layout (DLGTEMPLATE or DLGTEMPLATEEX with their items):
// read into plain records, and written from the layer's own compiled-in description.
#pragma once

#include <windows.h>
#include <win/resources.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::dialogs {

struct DialogItemLayout {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::string className; // "Button", "Edit"... for the predefined atoms
    std::string text;
    std::vector<uint8_t> creationData;
};

struct DialogLayout {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;
    std::string className; // empty: the standard dialog class
    std::string title;
    WORD pointSize = 0;
    WORD weight = FW_NORMAL;
    bool italic = false;
    std::string fontName; // empty without DS_SETFONT
    std::vector<DialogItemLayout> items;
};

// Reads at most `limit` bytes (templates from outside the resource table have no size: pass a
// generous limit). Nothing when the template runs past the limit.
std::optional<DialogLayout> readTemplate(const void* data, size_t limit);
// The DLGTEMPLATE bytes for a description; empty when it is malformed.
std::vector<uint8_t> writeTemplate(const VEKDLG& dialog);

} // namespace platform::dialogs
