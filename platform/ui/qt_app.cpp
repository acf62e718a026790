// The toolkit's application object, made once, with or without a display.
#include "ui/qt_app.h"

#include "ui/text_codec.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

bool hasDisplay() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

} // namespace

void ensureQtApplication() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance() != nullptr) {
            return;
        }
        if (std::getenv("QT_QPA_PLATFORM") == nullptr && !hasDisplay()) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        }
        // Qt keeps references to argc and argv for the application's lifetime.
        static int argc = 1;
        static char name[] = "vek2";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    });
}

QString toolkitText(const char* text) {
    return QString::fromStdU16String(ansiToUtf16(text));
}

std::string ansiText(const QString& text) {
    return utf16ToAnsi(text.toStdU16String());
}

} // namespace platform
