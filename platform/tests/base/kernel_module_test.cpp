// Loads the tiny test module that the build places in build/lib, beside build/bin.
#include <winbase.h>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using AddFn = int (*)(int, int);

// Reads the program's path from /proc/self/exe. readlink writes no terminator, so the string is
// built from the count n, and an empty string is returned on failure.
std::string selfPath() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}

TEST(Modules, DllNamesLoadSharedObjectsBesideTheProgram) {
    // A ".dll" name loads the shared object of that name.
    HMODULE module = LoadLibrary("vektestmodule.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    // Through void*: FARPROC is a different function type, as on Windows.
    auto add =
        reinterpret_cast<AddFn>(reinterpret_cast<void*>(GetProcAddress(module, "TestModule_Add")));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);

    // Every spelling of the name reaches the same module.
    for (const char* name : {"VEKTESTMODULE.DLL", "vektestmodule", "vektestmodule.so"}) {
        // Each load here is paired with FreeLibrary, so the first reference keeps the module
        // loaded.
        HMODULE again = LoadLibrary(name);
        EXPECT_EQ(again, module) << name;
        EXPECT_TRUE(FreeLibrary(again)) << name;
    }
    EXPECT_EQ(GetModuleHandle("VekTestModule.dll"), module);

    char path[4096];
    DWORD n = GetModuleFileName(module, path, sizeof path);
    ASSERT_GT(n, 0u);
    // The loaded file is the ".so"; 17 is the length of "/vektestmodule.so".
    EXPECT_EQ(std::string(path).substr(n - 17), "/vektestmodule.so");

    // A full path with Windows separators loads too.
    std::string windowsPath = path;
    for (char& c : windowsPath)
        if (c == '/') c = '\\';
    // The last 3 characters, ".so", become ".DLL".
    windowsPath.replace(windowsPath.size() - 3, 3, ".DLL");
    HMODULE byPath = LoadLibrary(windowsPath.c_str());
    EXPECT_EQ(byPath, module) << windowsPath;
    FreeLibrary(byPath);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, FailuresAreReportedNotCrashed) {
    EXPECT_EQ(LoadLibrary("no-such-module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The empty name loads nothing.
    EXPECT_EQ(LoadLibrary(""), nullptr);

    HMODULE module = LoadLibrary("vektestmodule.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // An ordinal passed in place of a name finds nothing.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr) << "ordinals";
    FreeLibrary(module);

    int notAModule = 0;
    // The address of a local int is not a module, so each call is refused with
    // ERROR_INVALID_HANDLE.
    auto* bogus = reinterpret_cast<HMODULE>(&notAModule);
    EXPECT_EQ(GetProcAddress(bogus, "TestModule_Add"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(bogus));
    EXPECT_EQ(GetModuleHandle("never-loaded.dll"), nullptr);
}

TEST(Modules, SystemLibrariesOfTheLayerResolveToTheLayer) {
    // Every spelling of this name is served by the layer itself, whose file is libplatform.so.
    for (const char* name : {"rasapi32.dll", "RASAPI32.DLL", "rasapi32"}) {
        SCOPED_TRACE(name);
        HMODULE module = LoadLibrary(name);
        ASSERT_NE(module, nullptr) << GetLastError();
        for (const char* call : {"RasEnumConnectionsA", "RasGetConnectStatusA"})
            EXPECT_NE(GetProcAddress(module, call), nullptr) << call;
        char path[4096];
        ASSERT_GT(GetModuleFileName(module, path, sizeof path), 0u);
        EXPECT_NE(std::string(path).find("libplatform.so"), std::string::npos) << path;
        EXPECT_TRUE(FreeLibrary(module));
    }
    EXPECT_EQ(LoadLibrary("/nowhere/rasapi32.dll"), nullptr) << "a path names a file, not the layer";
}

TEST(Modules, TheProgramItself) {
    HMODULE self = GetModuleHandle(nullptr);
    EXPECT_NE(self, nullptr);
    // Repeated calls return the same handle.
    EXPECT_EQ(GetModuleHandle(nullptr), self);
    char path[4096];
    DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    EXPECT_EQ(std::string(path, n), selfPath());
    // The program's handle gives the same path as null.
    EXPECT_EQ(GetModuleFileName(self, path, sizeof path), n);

    char shortBuffer[8];
    // An 8-byte buffer gets 7 characters and a terminator. The return equals the buffer size, and
    // the last error is ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileName(nullptr, shortBuffer, sizeof shortBuffer), sizeof shortBuffer);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(shortBuffer), selfPath().substr(0, 7)) << "truncated and terminated";
}

} // namespace
