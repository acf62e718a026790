// Last-error codes per thread and FormatMessage's system texts.
#include <winbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string systemText(DWORD code, DWORD extraFlags = 0) {
    LPSTR text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text itself and stores its
    // address through the buffer argument, which is why &text is passed cast to LPSTR.
    DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                FORMAT_MESSAGE_IGNORE_INSERTS | extraFlags,
                            nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                            reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (n == 0) return "<none>";
    // n counts characters without the terminating zero, so the string is built from exactly n of
    // them.
    std::string result(text, n);
    // LocalFree returns null on success. When n is zero nothing was allocated, so the early return
    // needs no free.
    EXPECT_EQ(LocalFree(text), nullptr) << "the buffer is a local block";
    return result;
}

TEST(LastError, IsKeptPerThread) {
    SetLastError(1234);
    DWORD other = 0;
    // A new thread starts with its own last error of 0, and the 99 it sets must not show on this
    // thread.
    std::thread([&] {
        other = GetLastError();
        SetLastError(99);
    }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(FormatMessage, SystemTextsUseWindowsWording) {
    struct Case {
        DWORD code;
        const char* text;
    };
    // Each expected text keeps the trailing CR and LF that system messages end with.
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
        {ERROR_BADKEY, "The configuration registry key is invalid.\r\n"},
        {ERROR_CANTOPEN, "The configuration registry key could not be opened.\r\n"},
        {10061, "No connection could be made because the target machine actively refused it.\r\n"},
        {10054, "An existing connection was forcibly closed by the remote host.\r\n"},
        {11001, "No such host is known.\r\n"},
        {11004, "The requested name is valid, but no data of the requested type was found.\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(systemText(c.code), c.text) << c.code;
}

TEST(FormatMessage, EveryWinsockCodeFromInterruptToNoDataHasAText) {
    const DWORD codes[] = {10004, 10009, 10013, 10014, 10022, 10024, 10035, 10036, 10037, 10038,
                           10039, 10040, 10041, 10042, 10043, 10044, 10045, 10046, 10047, 10048,
                           10049, 10050, 10051, 10052, 10053, 10055, 10056, 10057, 10058, 10059,
                           10060, 10062, 10063, 10064, 10065, 10066, 10067, 10068, 10069, 10070,
                           10071, 10091, 10092, 10093, 10101, 11002, 11003};
    for (DWORD code : codes) {
        std::string text = systemText(code);
        EXPECT_NE(text, "<none>") << code;
        // Every text must be a sentence ending in a period followed by CR and LF.
        EXPECT_EQ(text.substr(text.size() - 3), ".\r\n") << code;
    }
}

TEST(FormatMessage, BuffersAndUnknownCodes) {
    char buffer[64];
    DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                            ERROR_ACCESS_DENIED, 0, buffer, sizeof buffer, nullptr);
    // 19 is the 17 characters of "Access is denied." plus CR and LF; the terminating zero is not
    // counted.
    EXPECT_EQ(n, 19u);
    EXPECT_STREQ(buffer, "Access is denied.\r\n");
    // A 5-character buffer cannot hold the text, so the call returns 0 and sets
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buffer, 5,
                            nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(systemText(0xDEAD), "<none>");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    EXPECT_EQ(systemText(ERROR_ACCESS_DENIED, FORMAT_MESSAGE_MAX_WIDTH_MASK), "Access is denied.")
        << "no line break when the caller asks for none";
}

TEST(OutputDebugString, GoesToStandardErrorOnlyWhenAskedFor) {
    unsetenv("VEK2_DEBUG");
    testing::internal::CaptureStderr();
    // Without VEK2_DEBUG the text is dropped.
    OutputDebugString("VEKSOCKAPI: quiet\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    setenv("VEK2_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    OutputDebugString("VEKSOCKAPI: loud\n");
    // A null string writes nothing, so only the loud line is captured.
    OutputDebugString(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VEKSOCKAPI: loud\n");
    // Cleared again so later tests start without debug output.
    unsetenv("VEK2_DEBUG");
}

TEST(SystemInfo, VersionComesInBothRecordSizes) {
    static_assert(sizeof(OSVERSIONINFO) == 148, "plain record");
    static_assert(sizeof(OSVERSIONINFOEX) == 156, "extended record");
    OSVERSIONINFOEX ex{};
    // dwOSVersionInfoSize tells the call which record it was given. It is 156 for the extended
    // record and 148 for the plain one; 12 matches neither and is refused below.
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionEx(reinterpret_cast<LPOSVERSIONINFO>(&ex)));
    EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_GE(ex.dwMajorVersion, 5u);
    OSVERSIONINFO plain{};
    plain.dwOSVersionInfoSize = sizeof plain;
    ASSERT_TRUE(GetVersionEx(&plain));
    EXPECT_EQ(plain.dwMajorVersion, ex.dwMajorVersion);
    OSVERSIONINFO wrong{};
    wrong.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionEx(&wrong));
}

TEST(SystemInfo, VersionFollowsTheUsersSetting) {
    struct Case {
        const char* setting;
        DWORD major, minor, platform;
        bool extended; // the extended record is known
    };
    // VEK2_WINDOWS picks the reported version. An unrecognized setting falls back to the xp
    // numbers, and the 9x and nt4 settings refuse the extended record.
    const Case kCases[] = {
        {"95", 4, 0, VER_PLATFORM_WIN32_WINDOWS, false},
        {"98", 4, 10, VER_PLATFORM_WIN32_WINDOWS, false},
        {"ME", 4, 90, VER_PLATFORM_WIN32_WINDOWS, false},
        {"nt4", 4, 0, VER_PLATFORM_WIN32_NT, false},
        {"2000", 5, 0, VER_PLATFORM_WIN32_NT, true},
        {"xp", 5, 1, VER_PLATFORM_WIN32_NT, true},
        {"unknown", 5, 1, VER_PLATFORM_WIN32_NT, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.setting);
        setenv("VEK2_WINDOWS", c.setting, 1);
        OSVERSIONINFO plain{};
        plain.dwOSVersionInfoSize = sizeof plain;
        ASSERT_TRUE(GetVersionEx(&plain));
        EXPECT_EQ(plain.dwMajorVersion, c.major);
        EXPECT_EQ(plain.dwMinorVersion, c.minor);
        EXPECT_EQ(plain.dwPlatformId, c.platform);
        OSVERSIONINFOEX ex{};
        ex.dwOSVersionInfoSize = sizeof ex;
        EXPECT_EQ(GetVersionEx(reinterpret_cast<LPOSVERSIONINFO>(&ex)) != FALSE, c.extended);
    }
    // Unset so later tests get the default version.
    unsetenv("VEK2_WINDOWS");
}

TEST(SystemInfo, NamesReportTheirSizes) {
    char name[256];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerName(name, &size));
    EXPECT_EQ(size, strlen(name)) << "without the terminating zero";
    DWORD tiny = 1;
    // A 1-byte buffer fails, and the size is set to what is needed including the terminator, size
    // + 1.
    EXPECT_FALSE(GetComputerName(name, &tiny));
    EXPECT_EQ(tiny, size + 1);

    size = sizeof name;
    ASSERT_TRUE(GetUserName(name, &size));
    // Unlike GetComputerName, this size counts the terminator.
    EXPECT_EQ(size, strlen(name) + 1) << "with the terminating zero";
}

} // namespace
