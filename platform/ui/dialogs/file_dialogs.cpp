// GetOpenFileName and GetSaveFileName: the request from OPENFILENAME, the answer checked the way
// the dialog checks what the user typed (existing files and folders, replacing a file), and the
// result written back in Windows' layout.
#include "base/text_out.h"
#include "ui/dialogs/common_dialog_policy.h"

#include <commdlg.h>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform::dialogs {
namespace {

// Implements the open and save file dialogs on top of askCommonDialog. fileDialog checks the
// OPENFILENAME and turns it into a CommonDialogRequest. Each answered path passes through absolute
// and withDefaultExtension. acceptable then runs the checks the dialog makes on typed names, and
// writeResult lays out lpstrFile with its offsets and flags. The caller's backslashes become
// forward slashes on the way in, and errors go through setCommonDialogError, which is reset to 0
// at the start of each call.
std::string withSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The layer's own resolution (case, backslashes) of a path that may not exist yet.
std::string resolved(const std::string& path) {
    char out[4096];
    // A zero length means the path could not be resolved, so it is used as given with forward
    // slashes.
    DWORD length = VekResolvePath(path.c_str(), out, sizeof out);
    return length ? std::string(out, length) : withSlashes(path);
}

bool exists(const std::string& path, bool folder) {
    struct stat st;
    if (stat(resolved(path).c_str(), &st) != 0) return false;
    // The folder argument picks directory or regular file, and any other kind of entry counts as
    // missing.
    return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // A bare name lives in the current folder. A path directly under the root keeps "/" rather
    // than an empty string.
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::pair<std::string, std::string>> filtersOf(LPCSTR list) {
    std::vector<std::pair<std::string, std::string>> filters;
    // The list holds pairs of NUL-terminated strings ended by an empty one, and a description with
    // no pattern after it ends the list. "Text\0*.txt\0\0" gives one pair.
    for (const char* p = list; p && *p;) {
        std::string description = p;
        p += description.size() + 1;
        if (!*p) break;
        std::string patterns = p;
        p += patterns.size() + 1;
        filters.emplace_back(description, patterns);
    }
    return filters;
}

CommonDialogRequest requestOf(const OPENFILENAME& ofn, bool save) {
    CommonDialogRequest request;
    request.kind = save ? DialogKind::Save : DialogKind::Open;
    request.owner = ofn.hwndOwner;
    request.title = ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
    request.initialFolder = ofn.lpstrInitialDir ? withSlashes(ofn.lpstrInitialDir) : "";
    request.initialFile = ofn.lpstrFile ? withSlashes(ofn.lpstrFile) : "";
    request.filters = filtersOf(ofn.lpstrFilter);
    // nFilterIndex counts from 1, and both 0 and 1 select the first pair.
    request.filterIndex = ofn.nFilterIndex > 0 ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
    request.defaultExtension = ofn.lpstrDefExt ? ofn.lpstrDefExt : "";
    request.multiSelect = (ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
    return request;
}

// A relative answer is taken from the folder the dialog opened in, as the dialog would.
std::string absolute(const std::string& path, const CommonDialogRequest& request) {
    std::string p = withSlashes(path);
    if (!p.empty() && p[0] == '/') return p;
    std::string base = request.initialFolder;
    if (base.empty()) {
        char cwd[4096];
        // With no initial folder the process's current directory is the base, or "." if getcwd
        // fails.
        base = getcwd(cwd, sizeof cwd) ? cwd : ".";
    }
    return resolved(base) + "/" + p;
}

// A name without an extension gets the default one (its first three characters).
std::string withDefaultExtension(const std::string& path, const std::string& extension) {
    std::string name = nameOf(path);
    // Only the name part is checked, so a dot in a folder does not count: "/a.b/notes" with "txt"
    // becomes "/a.b/notes.txt".
    if (extension.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + extension.substr(0, 3);
}

std::string caption(const CommonDialogRequest& request) {
    return request.title;
}

// The checks the dialog makes before it accepts a name; false (with the dialog's message shown)
// when it would not.
bool acceptable(const std::vector<std::string>& paths, const OPENFILENAME& ofn, bool save,
                const CommonDialogRequest& request) {
    for (const std::string& path : paths) {
        // Only opening requires the file to exist; saving ignores OFN_FILEMUSTEXIST.
        bool mustExist = !save && (ofn.Flags & OFN_FILEMUSTEXIST);
        // Either flag requires the folder, so a missing folder is reported before a missing file.
        if ((mustExist || (ofn.Flags & OFN_PATHMUSTEXIST)) && !exists(folderOf(path), true)) {
            std::string text = folderOf(path) + "\nPath does not exist.\nCheck the path and try again.";
            MessageBox(ofn.hwndOwner, text.c_str(), caption(request).c_str(), MB_OK | MB_ICONWARNING);
            return false;
        }
        if (mustExist && !exists(path, false)) {
            std::string text = nameOf(path) + "\nFile not found.\nCheck the file name and try again.";
            MessageBox(ofn.hwndOwner, text.c_str(), caption(request).c_str(), MB_OK | MB_ICONWARNING);
            return false;
        }
        // Any answer but Yes rejects the name. With several paths, one refusal rejects them all.
        if (save && (ofn.Flags & OFN_OVERWRITEPROMPT) && exists(path, false)) {
            std::string text = path + " already exists.\nDo you want to replace it?";
            if (MessageBox(ofn.hwndOwner, text.c_str(), caption(request).c_str(),
                           MB_YESNO | MB_ICONWARNING) != IDYES)
                return false;
        }
    }
    return true;
}

// Too small a buffer: its first two bytes say how many characters it needs.
BOOL bufferTooSmall(OPENFILENAME& ofn, size_t needed) {
    // The needed size is written only when two bytes fit, and it is capped at 0xFFFF.
    if (ofn.nMaxFile >= 2) {
        WORD size = static_cast<WORD>(std::min<size_t>(needed, 0xFFFF));
        memcpy(ofn.lpstrFile, &size, sizeof size);
    }
    setCommonDialogError(FNERR_BUFFERTOOSMALL);
    return FALSE;
}

BOOL writeResult(OPENFILENAME& ofn, const std::vector<std::string>& paths) {
    // Several paths are packed as the folder, then each name, each NUL-terminated, then a final
    // NUL. "/d" with a and b gives "/d\0a\0b\0\0", 8 bytes.
    bool several = paths.size() > 1 && (ofn.Flags & OFN_ALLOWMULTISELECT);
    if (several) {
        std::string folder = folderOf(paths.front());
        std::string block = folder + '\0';
        for (const std::string& path : paths) {
            // All paths must share one folder because the block names it only once.
            if (folderOf(path) != folder) {
                setCommonDialogError(FNERR_INVALIDFILENAME);
                return FALSE;
            }
            block += nameOf(path) + '\0';
        }
        block += '\0';
        if (block.size() > ofn.nMaxFile) return bufferTooSmall(ofn, block.size());
        memcpy(ofn.lpstrFile, block.data(), block.size());
        // Points at the first name, just past the folder's NUL.
        ofn.nFileOffset = static_cast<WORD>(folder.size() + 1);
        ofn.nFileExtension = 0;
        return TRUE;
    }
    const std::string& path = paths.front();
    // The NUL must fit too: a 10-character path needs an nMaxFile of 11.
    if (path.size() + 1 > ofn.nMaxFile) return bufferTooSmall(ofn, path.size() + 1);
    memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
    // With no slash, npos plus one wraps to 0, so a bare name starts at offset 0.
    size_t nameAt = path.find_last_of('/') + 1;
    size_t dot = path.find_last_of('.');
    ofn.nFileOffset = static_cast<WORD>(nameAt);
    if (dot == std::string::npos || dot < nameAt)
        ofn.nFileExtension = static_cast<WORD>(path.size()); // no extension: the terminating zero
    else if (dot + 1 == path.size())
        ofn.nFileExtension = 0; // a name ending in a dot
    else
        ofn.nFileExtension = static_cast<WORD>(dot + 1);
    copyTextOut(nameOf(path), ofn.lpstrFileTitle, ofn.nMaxFileTitle);
    // The flag is set when an extension differs, case-insensitively, from lpstrDefExt. It is
    // cleared otherwise, including when there is no extension.
    if (ofn.lpstrDefExt && ofn.nFileExtension && ofn.nFileExtension < path.size() &&
        strcasecmp(path.c_str() + ofn.nFileExtension, ofn.lpstrDefExt) != 0)
        ofn.Flags |= OFN_EXTENSIONDIFFERENT;
    else
        ofn.Flags &= ~OFN_EXTENSIONDIFFERENT;
    return TRUE;
}

// The size of a structure that ends just after lpTemplateName. Anything shorter is rejected, and
// anything longer is accepted.
constexpr DWORD kOldStructSize = offsetof(OPENFILENAME, lpTemplateName) + sizeof(LPCSTR);

BOOL fileDialog(LPOPENFILENAME ofn, bool save) {
    setCommonDialogError(0);
    if (!ofn || ofn->lStructSize < kOldStructSize) {
        setCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        setCommonDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    CommonDialogRequest request = requestOf(*ofn, save);
    CommonDialogAnswer answer = askCommonDialog(request);
    // A cancel or an empty answer returns FALSE with the error code left at 0.
    if (!answer.ok || answer.paths.empty()) return FALSE;
    std::vector<std::string> paths;
    for (const std::string& given : answer.paths)
        paths.push_back(withDefaultExtension(absolute(given, request), request.defaultExtension));
    // Without multi-select only the first answer is kept.
    if (!(ofn->Flags & OFN_ALLOWMULTISELECT)) paths.resize(1);
    if (!acceptable(paths, *ofn, save, request)) return FALSE;
    if (!writeResult(*ofn, paths)) return FALSE;
    // A negative index means the answer reports no filter, so the caller's nFilterIndex is kept.
    if (answer.filterIndex >= 0) ofn->nFilterIndex = static_cast<DWORD>(answer.filterIndex) + 1;
    // The read-only state is always reported as unchecked.
    ofn->Flags &= ~OFN_READONLY;
    return TRUE;
}

} // namespace
} // namespace platform::dialogs

using namespace platform::dialogs;

BOOL WINAPI GetOpenFileName(LPOPENFILENAME ofn) {
    return fileDialog(ofn, false);
}

BOOL WINAPI GetSaveFileName(LPOPENFILENAME ofn) {
    return fileDialog(ofn, true);
}

// 0 when the name fits, the size it needs when it does not, -1 for an empty name.
short WINAPI GetFileTitle(LPCSTR file, LPSTR title, WORD size) {
    // Returns -1 for a null or empty path, and also for a path ending in a slash, whose name part
    // is empty.
    if (!file || !*file) return -1;
    std::string name = nameOf(withSlashes(file));
    if (name.empty()) return -1;
    // With no buffer, or one too small, the call only returns the size needed, NUL included.
    if (!title || size < name.size() + 1) return static_cast<short>(name.size() + 1);
    memcpy(title, name.c_str(), name.size() + 1);
    return 0;
}
