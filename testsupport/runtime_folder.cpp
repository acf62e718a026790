// Every test program's own runtime folder, made when the environment names none (as on CI, where
// no desktop session made one). What the layer and Qt keep there (window sessions, named objects,
// Qt's runtime files) then goes away with the program instead of piling up in the system's
// temporary folder, and test programs running side by side never share it.
#include "vektest_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class RuntimeFolder : public testing::Environment {
public:
    void SetUp() override {
        if (vektest::hasEnvironment("XDG_RUNTIME_DIR")) return;
        folder_.emplace("vek2-runtime");
        if (folder_->path().empty()) return;
        vektest::setEnvironment("XDG_RUNTIME_DIR", folder_->path().string());
    }
    void TearDown() override {
        if (!folder_) return;
        vektest::clearEnvironment("XDG_RUNTIME_DIR");
        folder_.reset();
    }

private:
    std::optional<vektest::TempFolder> folder_;
};

[[maybe_unused]] testing::Environment* const gRuntimeFolder =
    testing::AddGlobalTestEnvironment(new RuntimeFolder);

} // namespace
