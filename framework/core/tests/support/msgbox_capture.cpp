// Recording the message boxes a test provokes, each answered with IDOK.
#include "msgbox_capture.h"

#include "vektest.h"

#include <mutex>

namespace {

// Serialises recordBox with the constructor's clear and with boxes(), since a box can be raised on
// a thread other than the test's own.
std::mutex gLock;
std::vector<CapturedBox> gBoxes;

// A null caption or text is kept as an empty string, and answering IDOK lets the code under test
// carry on as if the user had pressed OK.
int CALLBACK recordBox(void*, HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::lock_guard<std::mutex> hold(gLock);
    gBoxes.push_back({owner, caption ? caption : "", text ? text : "", type});
    return IDOK;
}

} // namespace

MessageBoxCapture::MessageBoxCapture() {
    {
        std::lock_guard<std::mutex> hold(gLock);
        // Boxes from an earlier capture are dropped before the policy is installed, so boxes()
        // reports only this capture's.
        gBoxes.clear();
    }
    VekTestSetMessageBoxPolicy(recordBox, NULL, NULL);
}

MessageBoxCapture::~MessageBoxCapture() { VekTestSetMessageBoxPolicy(NULL, NULL, NULL); }

std::vector<CapturedBox> MessageBoxCapture::boxes() const {
    std::lock_guard<std::mutex> hold(gLock);
    // Returns a copy taken under the lock.
    return gBoxes;
}
