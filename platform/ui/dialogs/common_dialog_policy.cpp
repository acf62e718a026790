// Choosing how a common dialog is answered: a test's policy, automatic answers, or the real dialog.
#include "ui/dialogs/common_dialog_policy.h"

#include "base/answer_policies.h"

#include <commdlg.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace platform::dialogs {
namespace {

// Holds the test policy and the default policy that askCommonDialog consults in turn; the two
// setters below fill it.
AnswerPolicies<CommonDialogPolicy> gPolicies;
// Per-thread, so CommDlgExtendedError reports only what setCommonDialogError stored on the same
// thread, and 0 on a thread that never set it.
thread_local DWORD tError = 0;

bool automatic() { return answeredAutomatically("VEK2_COMMDLG"); }

void writeLine(const CommonDialogRequest& request) {
    writeAnswerLine(std::string("CommonDialog: ") + kindName(request.kind) + ": " + request.title + "\n");
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// Only spaces and tabs are stripped, and all-blank text gives "" because b is npos. For " a b\t",
// b is 1 and e is 3, giving "a b".
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts exactly '#' and six hex digits in either case: "#1A2B3C" gives value 0x1A2B3C, then
// RGB(0x1A, 0x2B, 0x3C). On failure *color is left as it was.
bool parseColor(const std::string& text, COLORREF* color) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (size_t i = 1; i < 7; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    unsigned long value = strtoul(text.c_str() + 1, nullptr, 16);
    *color = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    return true;
}

// The first two comma fields are the face and the size. "Arial, 10.5, Bold, #FF0000" gives face
// "Arial", pointTenths 105, bold set and colour RGB(0xFF, 0, 0).
bool parseFont(const std::string& text, CommonDialogAnswer* answer) {
    std::vector<std::string> parts = split(text, ',');
    if (parts.size() < 2) return false;
    answer->fontFace = trim(parts[0]);
    char* end = nullptr;
    std::string size = trim(parts[1]);
    double points = strtod(size.c_str(), &end);
    // The whole size field must be a number in (0, 1638]. "10pt" stops strtod at 'p' and fails,
    // and so do an empty face or a blank size.
    if (answer->fontFace.empty() || end == size.c_str() || *end || points <= 0 || points > 1638)
        return false;
    // Rounds to the nearest tenth: 10.46 gives 104.6 + 0.5 = 105.1, which truncates to 105.
    answer->pointTenths = static_cast<int>(points * 10 + 0.5);
    for (size_t i = 2; i < parts.size(); ++i) {
        std::string word = lower(trim(parts[i]));
        if (word == "bold") answer->bold = true;
        else if (word == "italic") answer->italic = true;
        else if (word == "underline") answer->underline = true;
        else if (word == "strikeout") answer->strikeOut = true;
        else if (!parseColor(word, &answer->color)) return false;
    }
    return true;
}

CommonDialogAnswer automaticAnswer(const CommonDialogRequest& request) {
    writeLine(request);
    // The variable is named from the upper-cased kind, such as VEK2_COMMDLG_OPEN. An unset
    // variable keeps the default answer, whose ok is false, so the dialog counts as cancelled.
    std::string name = std::string("VEK2_COMMDLG_") + kindName(request.kind);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    CommonDialogAnswer answer;
    const char* given = getenv(name.c_str());
    // Text that does not fit the kind is reported on standard error and becomes a cancelled
    // answer, dropping whatever parseAnswer filled in before it failed.
    if (given && !parseAnswer(request.kind, given, request, &answer)) {
        fprintf(stderr, "CommonDialog: %s: cannot use the answer \"%s\"\n", kindName(request.kind),
                given);
        answer = CommonDialogAnswer{};
    }
    return answer;
}

} // namespace

void setDefaultCommonDialogPolicy(CommonDialogPolicy policy) { gPolicies.setDefault(std::move(policy)); }

void setTestCommonDialogPolicy(CommonDialogPolicy policy) { gPolicies.setTest(std::move(policy)); }

// Tries the test policy first, then automatic answers, then the installed default. With none of
// them it logs the same line the automatic mode writes and cancels.
CommonDialogAnswer askCommonDialog(const CommonDialogRequest& request) {
    if (CommonDialogPolicy test = gPolicies.test()) return test(request);
    if (automatic()) return automaticAnswer(request);
    if (CommonDialogPolicy standard = gPolicies.standard()) return standard(request);
    writeLine(request);
    return CommonDialogAnswer{};
}

// Also true when no default policy is installed, because askCommonDialog then cancels without
// asking anyone.
bool commonDialogsScripted() { return gPolicies.test() || automatic() || !gPolicies.standard(); }

bool parseAnswer(DialogKind kind, const std::string& text, const CommonDialogRequest&,
                 CommonDialogAnswer* answer) {
    *answer = CommonDialogAnswer{};
    std::string given = trim(text);
    // Empty or blank text and "cancel" in any case return true with ok still false.
    if (given.empty() || lower(given) == "cancel") return true;
    switch (kind) {
    case DialogKind::Open:
    case DialogKind::Save:
    case DialogKind::Folder:
        // Blank entries are dropped, so "a.txt| |b.txt" gives two paths. Text made only of
        // separators and blanks gives none, so ok is false and the call returns false.
        for (const std::string& path : split(given, '|')) {
            if (!trim(path).empty()) answer->paths.push_back(trim(path));
        }
        answer->ok = !answer->paths.empty();
        return answer->ok;
    case DialogKind::Font:
        answer->ok = parseFont(given, answer);
        return answer->ok;
    case DialogKind::Color:
        answer->ok = parseColor(given, &answer->color);
        return answer->ok;
    case DialogKind::Find:
    case DialogKind::Replace:
        // The box checks each step as it comes to it.
        for (const std::string& step : split(given, '|'))
            if (!trim(step).empty()) answer->steps.push_back(trim(step));
        // Find and replace accept any non-empty text at this stage.
        answer->ok = true;
        return true;
    }
    // Reached only for a value outside the enum's named kinds.
    return false;
}

const char* kindName(DialogKind kind) {
    switch (kind) {
    case DialogKind::Open: return "Open";
    case DialogKind::Save: return "Save";
    case DialogKind::Font: return "Font";
    case DialogKind::Color: return "Color";
    case DialogKind::Folder: return "Folder";
    case DialogKind::Find: return "Find";
    case DialogKind::Replace: return "Replace";
    }
    // For such values automaticAnswer would look up the variable VEK2_COMMDLG_ with nothing after
    // it.
    return "";
}

std::string describeRequest(const CommonDialogRequest& r) {
    // Eight bytes hold '#', six hex digits and the terminator. The text is built for every kind
    // but only fonts and colours use it.
    char color[8];
    snprintf(color, sizeof color, "#%02X%02X%02X", GetRValue(r.color), GetGValue(r.color),
             GetBValue(r.color));
    switch (r.kind) {
    case DialogKind::Open:
    case DialogKind::Save: {
        // An out-of-range filterIndex, negative ones included, gives an empty filter instead of
        // reading past filters.
        std::string filter = r.filterIndex >= 0 && static_cast<size_t>(r.filterIndex) < r.filters.size()
                                 ? r.filters[static_cast<size_t>(r.filterIndex)].second
                                 : "";
        return "folder=" + r.initialFolder + ";file=" + r.initialFile + ";filter=" + filter +
               ";ext=" + r.defaultExtension + (r.multiSelect ? ";multi" : "");
    }
    case DialogKind::Font: {
        // Tenths are written only when non-zero: 105 gives "Arial,10.5" and 120 gives "Arial,12".
        // Only the colour follows when effects are offered.
        std::string text = r.fontFace + "," + std::to_string(r.pointTenths / 10);
        if (r.pointTenths % 10) text += "." + std::to_string(r.pointTenths % 10);
        if (r.bold) text += ",bold";
        if (r.italic) text += ",italic";
        if (r.effects) text += std::string(",") + color;
        return text;
    }
    case DialogKind::Color:
        return color;
    case DialogKind::Folder:
        return r.initialFolder;
    case DialogKind::Find:
    case DialogKind::Replace: {
        std::string text = "find=" + r.findWhat;
        if (r.kind == DialogKind::Replace) text += ";replace=" + r.replaceWith;
        // Only these three FINDREPLACE flags appear; other bits of findFlags leave no trace in the
        // text.
        if (r.findFlags & FR_DOWN) text += ";down";
        if (r.findFlags & FR_MATCHCASE) text += ";case";
        if (r.findFlags & FR_WHOLEWORD) text += ";word";
        return text;
    }
    }
    return "";
}

void setCommonDialogError(DWORD error) {
    tError = error;
}

} // namespace platform::dialogs

DWORD WINAPI CommDlgExtendedError(void) {
    return platform::dialogs::tError;
}
