// GUI framework tests run on the test theme (Themes/Test over Themes/Default, copied from the
// fixture folder into the sandbox) with the framework started: fonts, control registry, module
// cache, theme and message hook. Windows get a procedure that records the framework's messages.
#pragma once

#include "script_sandbox.h"

#include <vekapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Copies the fixture themes into the sandbox (again, so a test may change its copy freely).
void installTestThemes();

// Starts the framework on the test theme for each test and ends it afterwards.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a window from a script written into the current theme (as case.vek) for this test.
    PVEK_WINDOW createFrom(const std::string& script, const char* name, HWND parent = NULL);
    // Creates a window of a script already in the theme.
    PVEK_WINDOW create(const char* file, const char* name, HWND parent = NULL);
    // Dispatches what is waiting.
    void pump();
};

// What the recording window procedure saw, in order: "<name>" or "<name>:<wParam>".
std::vector<std::string> takeWindowMessages();
// The next answers of the recording procedure to WM_VEKPRECLOSE and to message 1042.
void answerPreClose(LRESULT answer);
void answerEscape(LRESULT answer);
// The window procedure framework windows get in these tests.
LRESULT CALLBACK recordingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// What the test control module and the test plug-in noted since the last call, one entry a line.
std::vector<std::string> takeControlLog();
std::vector<std::string> takePluginLog();

// Registers a stand-in EDIT class (where the layer has none yet) for edit-field cases.
void ensureEditClass();
