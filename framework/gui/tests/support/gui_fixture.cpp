// Setting up and taking down the test theme for GUI framework tests.
#include "gui_fixture.h"

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// recordingProc appends to gMessages until takeWindowMessages swaps it out. The two answers are
// returned for WM_VEKPRECLOSE and WM_VEKESCAPE, and GuiTest::SetUp resets both to 0.
std::vector<std::string> gMessages;
LRESULT gPreCloseAnswer = 0;
LRESULT gEscapeAnswer = 0;

// Only these eight messages are recorded; any other gives NULL and leaves no entry.
const char* nameOf(UINT msg) {
    switch (msg) {
    case WM_VEKDESTROY: return "WM_VEKDESTROY";
    case WM_VEKINIT: return "WM_VEKINIT";
    case WM_VEKNOTIFY: return "WM_VEKNOTIFY";
    case WM_VEKCLOSE: return "WM_VEKCLOSE";
    case WM_VEKPRECLOSE: return "WM_VEKPRECLOSE";
    case WM_VEKESCAPE: return "WM_VEKESCAPE";
    case WM_VEKCOMMAND: return "WM_VEKCOMMAND";
    case WM_DESTROY: return "WM_DESTROY";
    default: return NULL;
    }
}

// Empty lines are dropped, so a trailing line feed adds no entry, while a last line without one is
// kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// GetModuleHandle finds only a module that is already loaded and does not load one. A missing
// module or entry gives a single marker entry naming the module. The entry fills a zeroed 64 KiB
// buffer, and its return value is not used.
std::vector<std::string> takeFrom(const char* module, const char* entry) {
    HMODULE handle = GetModuleHandle(module);
    auto take = handle ? (int (*)(char*, int))GetProcAddress(handle, entry) : NULL;
    if (!take) return {"(" + std::string(module) + " not loaded)"};
    std::vector<char> buffer(65536);
    take(buffer.data(), (int)buffer.size());
    return lines(buffer.data());
}

LRESULT CALLBACK editProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

} // namespace

void installTestThemes() {
    for (const char* theme : {"Test", "Default"}) {
        fs::path to = fs::path(sandboxBase()) / "Themes" / theme;
        // Removing the old copy first drops files an earlier test added. A recursive fs::copy
        // without an overwrite option also fails on files that already exist.
        fs::remove_all(to);
        fs::copy(fs::path(VEK_GUI_FIXTURES) / "Themes" / theme, to, fs::copy_options::recursive);
    }
}

void GuiTest::SetUp() {
    installTestThemes();
    // The themes are copied first, because setting a theme needs its folder. The theme is set
    // before the fonts and GUI start.
    vekGUIWD("Test", FALSE);
    ASSERT_TRUE(vekFontInit());
    ASSERT_TRUE(vekGUIInit());
    // Boxes and logs left by startup are drained, so each test sees only what it caused.
    takeMessageBoxes();
    takeWindowMessages();
    takeControlLog();
    takePluginLog();
    gPreCloseAnswer = 0;
    gEscapeAnswer = 0;
}

void GuiTest::TearDown() {
    // The framework is stopped in the reverse order of SetUp, and boxes raised while stopping are
    // discarded.
    vekShutDown();
    vekGUICleanup();
    vekFontCleanup();
    vekMainSet(NULL, 0);
    takeMessageBoxes();
}

PVEK_WINDOW GuiTest::createFrom(const std::string& script, const char* name, HWND parent) {
    // The script goes into the current theme's folder, so the lookup finds it there first. Each
    // call overwrites the previous case.vek.
    writeSandboxFile(std::string("Themes/") + vekGUIWD(NULL, TRUE) + "/case.vek", script);
    return create("case.vek", name, parent);
}

PVEK_WINDOW GuiTest::create(const char* file, const char* name, HWND parent) {
    return vekGUICreate(file, name, recordingProc, GetModuleHandle(NULL), NULL, parent, SW_SHOW);
}

void GuiTest::pump() {
    vekIdle();
}

// The swap empties the record and hands back what it held, so two calls never return the same
// entry.
std::vector<std::string> takeWindowMessages() {
    std::vector<std::string> taken;
    taken.swap(gMessages);
    return taken;
}

void answerPreClose(LRESULT answer) {
    gPreCloseAnswer = answer;
}

void answerEscape(LRESULT answer) {
    gEscapeAnswer = answer;
}

LRESULT CALLBACK recordingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (const char* name = nameOf(msg)) {
        // Only WM_VEKINIT and WM_VEKCOMMAND carry their wParam into the record.
        if (msg == WM_VEKINIT || msg == WM_VEKCOMMAND)
            gMessages.push_back(std::string(name) + ":" + std::to_string(wParam));
        else
            gMessages.push_back(name);
    }
    // The pre-close and escape messages get the set answers and never reach vekDefWndProc; every
    // other message does.
    if (msg == WM_VEKPRECLOSE) return gPreCloseAnswer;
    if (msg == WM_VEKESCAPE) return gEscapeAnswer;
    return vekDefWndProc(hWnd, msg, wParam, lParam);
}

std::vector<std::string> takeControlLog() {
    return takeFrom("vektestctrl.dll", "TestCtrl_Take");
}

std::vector<std::string> takePluginLog() {
    return takeFrom("vektestplug.dll", "TestPlug_Take");
}

void ensureEditClass() {
    WNDCLASS existing;
    // If EDIT is already registered for this instance, the existing class is kept. A failing
    // RegisterClass is not reported.
    if (GetClassInfo(GetModuleHandle(NULL), "EDIT", &existing)) return;
    WNDCLASS wc = {};
    wc.lpfnWndProc = editProc;
    wc.hInstance = GetModuleHandle(NULL);
    wc.lpszClassName = "EDIT";
    RegisterClass(&wc);
}
