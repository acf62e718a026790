// The real message box, for the policy table and the test hooks.
#pragma once

#include "base/message_box_policy.h"

#include <string>

namespace platform::ui {

// The modal Qt box with its own message loop.
MessageBoxPolicy realMessageBoxPolicy();

// The innermost real box now open: its caption and text; false when none is open.
bool openBoxText(std::string* caption, std::string* text);
// Clicks the button of the open box that answers `id` (IDOK, IDYES...); false when no box is open
// or it has no such button. From another thread the click is queued to the GUI thread.
bool pressOpenBox(int id);
// A key pressed and released on the open box; false when none is open or the key is unknown.
bool keyToOpenBox(int vk);

} // namespace platform::ui
