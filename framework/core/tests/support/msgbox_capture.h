// Records the message boxes a test provokes instead of showing them (each answered with IDOK).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct CapturedBox {
    HWND owner;
    std::string title;
    std::string text;
    UINT type;
};

class MessageBoxCapture {
public:
    MessageBoxCapture();
    ~MessageBoxCapture();
    MessageBoxCapture(const MessageBoxCapture&) = delete;
    MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

    std::vector<CapturedBox> boxes() const;
};
