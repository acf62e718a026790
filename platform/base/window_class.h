// Registered window classes. Classes belong to the process; a class is found by name (any case) or
// atom, among the ones registered for the caller's module first and the global ones after.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCSTR menuName = nullptr; // a resource number, or menuNameText.c_str()
    std::string menuNameText;
    int wndExtra = 0;
    std::vector<uint8_t> extra; // cbClsExtra bytes
    int windowCount = 0;
};

// Finds a class by name or MAKEINTATOM. Call with the kernel lock held.
std::shared_ptr<WindowClass> findWindowClass(LPCSTR nameOrAtom, HINSTANCE instance);

} // namespace platform
