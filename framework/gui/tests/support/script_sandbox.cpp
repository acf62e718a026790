// The sandbox folder every skin-script test program runs in.
#include "script_sandbox.h"

#include "vektest.h"

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// As a global environment, SetUp runs once before the first test of the program and TearDown once
// after the last.
class Sandbox : public ::testing::Environment {
public:
    void SetUp() override {
        char previous[MAX_PATH * 4];
        GetCurrentDirectory(sizeof previous, previous);
        previous_ = previous;
        // The temporary folder lives in an optional so that it is made in SetUp and removed by
        // reset in TearDown, rather than at static destruction.
        folder_.emplace("vekgui");
        root_ = folder_->path().string();
        ASSERT_FALSE(root_.empty());
        // Themes/Default exists from the start, because theme lookups and the Default fall-back
        // rely on it.
        fs::create_directories(root_ + "/Themes/Default");
        fs::create_directories(root_ + "/home");
        // Settings the framework keeps (window positions) go to a store of the sandbox's own.
        vektest::setEnvironment("VEK2_HOME", root_ + "/home");
        // With the sandbox root as the current directory, names given without a theme path, such
        // as "query.vek", resolve inside the sandbox.
        ASSERT_TRUE(SetCurrentDirectory(root_.c_str()));
        // The box record starts with the same call takeMessageBoxes uses to restart it after
        // reading.
        VekTestMessageBoxRecord(0);
        // The script list is made once for the whole program, and a test that cleans it up must
        // make it again.
        ASSERT_TRUE(vekScriptInit());
    }
    void TearDown() override {
        vekScriptCleanup();
        VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
        SetCurrentDirectory(previous_.c_str());
        folder_.reset();
    }

    const std::string& root() const { return root_; }

private:
    std::string previous_;
    std::optional<vektest::TempFolder> folder_;
    std::string root_;
};

// The environment is registered during static initialisation, before main runs the tests. gtest
// takes ownership of it and deletes it.
Sandbox* const gSandbox = [] {
    auto* sandbox = new Sandbox;
    ::testing::AddGlobalTestEnvironment(sandbox);
    return sandbox;
}();

} // namespace

// The root is empty until Sandbox::SetUp has run.
const std::string& sandboxBase() {
    return gSandbox->root();
}

std::string writeSandboxFile(const std::string& relativePath, const std::string& bytes) {
    fs::path path = fs::path(sandboxBase()) / relativePath;
    fs::create_directories(path.parent_path());
    // Binary mode writes "\r\n" and Ctrl-Z bytes unchanged, which the syntax cases depend on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return path.string();
}

void removeSandboxPath(const std::string& relativePath) {
    std::error_code ignored;
    // The error_code overload keeps a missing path from throwing.
    fs::remove_all(fs::path(sandboxBase()) / relativePath, ignored);
}

std::vector<std::string> renderScript(PVEK_SCRIPT script) {
    std::vector<std::string> out;
    for (int i = 0; script && i < script->count; i++) {
        PVEK_SCRIPT_LINE line = script->lines[i];
        std::string text =
            std::to_string(line->status) + ":" + (line->command ? line->command : "");
        for (int k = 0; k < line->keyCount; k++) {
            text += std::string("|") + line->keys[k];
            if (line->values[k]) text += std::string("=") + line->values[k];
        }
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> takeMessageBoxes() {
    std::vector<std::string> boxes;
    for (int i = 0; i < VekTestMessageBoxCount(); i++) {
        char title[256], text[4096];
        VekTestMessageBoxGet(i, title, sizeof title, text, sizeof text, NULL);
        boxes.push_back(std::string(title) + "|" + text);
    }
    // Restarting the record after reading makes each call return only the boxes raised since the
    // previous call.
    VekTestMessageBoxRecord(0);
    return boxes;
}
