// Common dialogs go through a policy, like message boxes: whoever asks first wins.
//   1. a test's policy (vektest.h),
//   2. VEK2_COMMDLG=auto: one line "CommonDialog: <kind>: <title>" on standard error, answered at
//      once from VEK2_COMMDLG_<KIND> (OPEN, SAVE, FONT, COLOR, FOLDER) or else cancelled,
//   3. the default the UI half installs (the real dialogs),
//   4. without a UI: the same line on standard error, cancelled.
// Answers as text, the same for the environment and for tests:
//   files and folders  paths, several separated by '|'
//   fonts              "Face,size[,bold][,italic][,underline][,strikeout][,#RRGGBB]" (size in points)
//   colours            "#RRGGBB"
//   find, replace      what the user does in the modeless box, steps separated by '|':
//                      "next:TEXT", "replace:TEXT>WITH", "all:TEXT>WITH", each optionally followed
//                      by ",up", ",case", ",word"; "close" closes the box (so does the end of an
//                      empty answer)
//   empty or "cancel"  the user cancels
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::dialogs {

enum class DialogKind { Open = 1, Save, Font, Color, Folder, Find, Replace };

struct CommonDialogRequest {
    DialogKind kind = DialogKind::Open;
    HWND owner = nullptr;
    std::string title;
    // Files: the folder and name the dialog starts with, its filters (description, patterns) and
    // the one shown first (0-based), the extension added to names without one.
    std::string initialFolder;
    std::string initialFile;
    std::vector<std::pair<std::string, std::string>> filters;
    int filterIndex = 0;
    std::string defaultExtension;
    bool multiSelect = false;
    // Fonts and colours: what the dialog starts with.
    std::string fontFace;
    int pointTenths = 0;
    bool bold = false, italic = false;
    bool effects = false; // underline, strike-out and colour offered
    COLORREF color = 0;
    // Find and replace: what the box starts with, and FINDREPLACE's flags.
    std::string findWhat;
    std::string replaceWith;
    DWORD findFlags = 0;
};

struct CommonDialogAnswer {
    bool ok = false;
    std::vector<std::string> paths;
    int filterIndex = -1; // -1: as asked
    std::string fontFace;
    int pointTenths = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    COLORREF color = 0;
    std::vector<std::string> steps; // find and replace, one per button the user presses
};

using CommonDialogPolicy = std::function<CommonDialogAnswer(const CommonDialogRequest&)>;

void setDefaultCommonDialogPolicy(CommonDialogPolicy policy);
void setTestCommonDialogPolicy(CommonDialogPolicy policy); // empty: back to the others

CommonDialogAnswer askCommonDialog(const CommonDialogRequest& request);
// Whether a test policy or VEK2_COMMDLG=auto answers dialogs now, rather than the user.
bool commonDialogsScripted();

// Reads an answer in the text form above; false when the text does not fit the kind.
bool parseAnswer(DialogKind kind, const std::string& text, const CommonDialogRequest& request,
                 CommonDialogAnswer* answer);
const char* kindName(DialogKind kind);
// What a request starts with, as one line of text (for records and the automation line).
std::string describeRequest(const CommonDialogRequest& request);

// CommDlgExtendedError's value for the calling thread.
void setCommonDialogError(DWORD error);

} // namespace platform::dialogs
