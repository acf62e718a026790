// The one Qt application object of the process. Text, fonts and every visible window need it;
// it is made on first use by whichever thread asks first.
#pragma once

namespace platform {

// Creates the application object if none exists yet. Without a display and without an explicit
// QT_QPA_PLATFORM it falls back to the offscreen platform, so drawing works in headless runs.
void ensureQtApplication();

} // namespace platform
