// The message-box policy: a real modal box, an automatic answer or a record.
#include "message_box_policy.h"

#include "answer_policies.h"
#include "ui_library.h"

#include <vector>

namespace platform {
namespace {

// One MB_ type with its buttons, in the order that MB_DEFBUTTONn counts them from zero.
struct ButtonSet {
    UINT type;
    std::vector<int> buttons;
};

// A type with no row here makes buttonsOf return null, so MessageBox fails with
// ERROR_INVALID_PARAMETER and both button helpers give 0.
const std::vector<ButtonSet> kButtonSets = {
    {MB_OK, {IDOK}},
    {MB_OKCANCEL, {IDOK, IDCANCEL}},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
    {MB_YESNO, {IDYES, IDNO}},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
    {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
};

const std::vector<int>* buttonsOf(UINT type) {
    for (const ButtonSet& set : kButtonSets) {
        // Only the MB_TYPEMASK bits are compared, so icon, default-button and modality flags in
        // `type` never affect the match.
        if (set.type == (type & MB_TYPEMASK)) return &set.buttons;
    }
    return nullptr;
}

AnswerPolicies<MessageBoxPolicy> gPolicies;

void writeLine(LPCSTR caption, LPCSTR text) { writeAnswerLine(messageBoxLine(caption, text) + "\n"); }

// The policy in force for this call, chosen in the order message_box.h gives.
MessageBoxPolicy currentPolicy() {
    // An installed test policy beats every other choice. An empty `box` means no test policy is
    // set.
    if (MessageBoxPolicy test = gPolicies.test(); test.box) return test;
    // Checked before loadUiLibrary, so an automatic answer never loads the UI half.
    if (answeredAutomatically("VEK2_MSGBOX")) {
        return MessageBoxPolicy{[](HWND, LPCSTR text, LPCSTR caption, UINT type) {
                                    writeLine(caption, text);
                                    return messageBoxDefaultButton(type);
                                },
                                nullptr};
    }
    loadUiLibrary(); // it installs the real box as it loads
    // After loading, the standard slot holds whatever the UI half installed. If it is still empty,
    // the text line is written and the first button answers.
    if (MessageBoxPolicy standard = gPolicies.standard(); standard.box) return standard;
    return MessageBoxPolicy{[](HWND, LPCSTR text, LPCSTR caption, UINT type) {
                                writeLine(caption, text);
                                return messageBoxFirstButton(type);
                            },
                            nullptr};
}

} // namespace

void setDefaultMessageBoxPolicy(MessageBoxPolicy policy) { gPolicies.setDefault(std::move(policy)); }

void setTestMessageBoxPolicy(MessageBoxPolicy policy) { gPolicies.setTest(std::move(policy)); }

int messageBoxFirstButton(UINT type) {
    const std::vector<int>* buttons = buttonsOf(type);
    return buttons ? buttons->front() : 0;
}

int messageBoxDefaultButton(UINT type) {
    const std::vector<int>* buttons = buttonsOf(type);
    if (!buttons) return 0;
    // MB_DEFMASK shifted right by 8 gives the zero-based button index. MB_YESNO|MB_DEFBUTTON2
    // (0x100) gives 1, which is IDNO. MB_YESNO|MB_DEFBUTTON3 gives 2, which is past the end, so
    // the answer is IDYES.
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons->size() ? (*buttons)[index] : buttons->front();
}

std::string messageBoxLine(LPCSTR caption, LPCSTR text) {
    std::string line = "MessageBox: ";
    line += caption;
    line += ": ";
    // `text` and `caption` must not be null here; MessageBox replaces a null with a string before
    // any policy runs.
    for (const char* p = text; *p; ++p) {
        // Skipping the CR of a pair lets the LF that follows write the single \n. A lone CR or a
        // lone LF each writes one \n.
        if (*p == '\r' && p[1] == '\n') continue; // CR LF is one break
        if (*p == '\r' || *p == '\n')
            line += "\\n";
        else
            line += *p;
    }
    return line;
}

} // namespace platform

using namespace platform;

int WINAPI MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // A type with no known buttons is rejected before any policy is chosen, so no box is shown and
    // nothing is recorded.
    if (!buttonsOf(type)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Windows shows an empty text for NULL and titles an untitled box "Error".
    return currentPolicy().box(owner, text ? text : "", caption ? caption : "Error", type);
}

BOOL WINAPI MessageBeep(UINT type) {
    // This goes through the same choice as MessageBox, so it may load the UI half. A policy
    // without a beep reports success silently.
    MessageBoxPolicy policy = currentPolicy();
    return policy.beep ? policy.beep(type) : TRUE;
}
