// The one Qt application object of the process. Text, fonts and every visible window need it;
// it is made on first use by whichever thread asks first.
#pragma once

#include <QString>

#include <string>

namespace platform {

// Creates the application object if none exists yet. Without a display and without an explicit
// QT_QPA_PLATFORM it falls back to the offscreen platform, so drawing works in headless runs.
void ensureQtApplication();

// The suite's 8-bit (Windows-1252) text as the toolkit's, and back.
QString toolkitText(const char* text);
std::string ansiText(const QString& text);

} // namespace platform
