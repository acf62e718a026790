// Test hooks that put a policy of the test's own in the message box's place, or record boxes
// instead of showing them.
#include "vektest.h"

#include "../base/message_box_policy.h"
#include "../base/text_out.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using platform::MessageBoxPolicy;

namespace {

using platform::copyTextOut;

// What the recording policy saw for one MessageBox call, in call order.
struct RecordedBox {
    std::string caption;
    std::string text;
    UINT type;
};

// Guards gRecorded: the recording policy appends under it, while Count and Get read under it.
std::mutex gRecordMutex;
std::vector<RecordedBox> gRecorded;

} // namespace

// The lambdas keep copies of the raw callback pointers and `context`, so whatever `context` points
// at must outlive the installed policy.
void VekTestSetMessageBoxPolicy(VEKTEST_MSGBOX_PROC box, VEKTEST_BEEP_PROC beep, void* context) {
    // A NULL `box` ignores `beep` and `context` and installs an empty MessageBoxPolicy.
    if (!box) {
        platform::setTestMessageBoxPolicy(MessageBoxPolicy{});
        return;
    }
    MessageBoxPolicy policy;
    policy.box = [box, context](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
        return box(context, owner, text, caption, type);
    };
    // Without a beep callback, policy.beep is left unset.
    if (beep) {
        policy.beep = [beep, context](UINT type) {
            beep(context, type);
            return TRUE;
        };
    }
    platform::setTestMessageBoxPolicy(std::move(policy));
}

// Records from earlier runs are cleared before the new policy goes in, so indexes start again at
// 0.
void VekTestMessageBoxRecord(int answer) {
    {
        std::lock_guard<std::mutex> lock(gRecordMutex);
        gRecorded.clear();
    }
    MessageBoxPolicy policy;
    policy.box = [answer](HWND, LPCSTR text, LPCSTR caption, UINT type) {
        std::lock_guard<std::mutex> lock(gRecordMutex);
        gRecorded.push_back(RecordedBox{caption, text, type});
        // A nonzero `answer` is returned as given, for example IDYES for every box. Zero asks
        // messageBoxDefaultButton for the answer from the box's `type`.
        return answer ? answer : platform::messageBoxDefaultButton(type);
    };
    // Beeps are swallowed and reported as done.
    policy.beep = [](UINT) { return TRUE; };
    platform::setTestMessageBoxPolicy(std::move(policy));
}

int VekTestMessageBoxCount(void) {
    std::lock_guard<std::mutex> lock(gRecordMutex);
    return static_cast<int>(gRecorded.size());
}

BOOL VekTestMessageBoxGet(int index, LPSTR caption, int captionSize, LPSTR text, int textSize,
                          UINT* type) {
    std::lock_guard<std::mutex> lock(gRecordMutex);
    // Negative indexes fail before the vector is indexed.
    if (index < 0 || static_cast<size_t>(index) >= gRecorded.size()) return FALSE;
    const RecordedBox& box = gRecorded[index];
    copyTextOut(box.caption, caption, captionSize);
    copyTextOut(box.text, text, textSize);
    if (type) *type = box.type;
    return TRUE;
}
