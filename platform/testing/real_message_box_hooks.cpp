// Test hooks for the real message box: bringing it back after a test's policy, and reading or
// answering the box that is open.
#include "vektest.h"

#include "../base/message_box_policy.h"
#include "../base/text_out.h"
#include "../ui/window/message_box_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

using platform::copyTextOut;

void VekTestUseRealMessageBox(void) {
    platform::setTestMessageBoxPolicy(platform::ui::realMessageBoxPolicy());
}

BOOL VekTestMessageBoxShown(LPSTR caption, int captionSize, LPSTR text, int textSize) {
    std::string title, body;
    if (!platform::ui::openBoxText(&title, &body)) return FALSE;
    copyTextOut(title, caption, captionSize);
    copyTextOut(body, text, textSize);
    return TRUE;
}

BOOL VekTestMessageBoxPress(int id) {
    return platform::ui::pressOpenBox(id) ? TRUE : FALSE;
}

BOOL VekTestMessageBoxKey(int vk) {
    return platform::ui::keyToOpenBox(vk) ? TRUE : FALSE;
}
