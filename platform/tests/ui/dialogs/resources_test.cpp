// Resources compiled into the program: found by type and id, loaded as strings, icons, cursors and
// bitmaps, and the standard icons.
#include <win/resources.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Registers a fixed resource table with the program and reads it back through the resource calls:
// LoadString, FindResource with LoadResource, LoadIcon, LoadCursor and LoadImage. The icon, cursor
// and bitmap entries each hold a whole little-endian file image, built by iconFile and bitmapFile
// from put16 and put32 before kResources takes their data pointers. The tests cover strings cut to
// the caller's buffer, type names matched without regard to case, "#n" names, failure codes,
// rejected registrations, icon sizes and drawn colours, and the shared standard icons.
constexpr WORD kGreeting = 1, kEmpty = 2, kAppIcon = 10, kPointer = 11, kPicture = 12, kBlob = 13;

// Writes little-endian, low byte first: 0x0102 becomes 02 01.
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 16 x 16 icon or cursor file, one 32-bit image of a single colour, opaque.
std::vector<uint8_t> iconFile(bool cursor, uint32_t bgra) {
    std::vector<uint8_t> b;
    // 40 header bytes + 1024 colour bytes (16 × 16 pixels × 4) + 64 mask bytes (16 rows, each
    // padded to 4 bytes) = 1128.
    const uint32_t imageBytes = 40 + 16 * 16 * 4 + 16 * 4;
    // Directory header: reserved 0, then type 1 for an icon or 2 for a cursor, then an image count
    // of 1.
    put16(b, 0);
    put16(b, cursor ? 2 : 1);
    put16(b, 1);
    // Directory entry: width 16, height 16, colour count 0, reserved 0.
    b.push_back(16);
    b.push_back(16);
    b.push_back(0);
    b.push_back(0);
    put16(b, cursor ? 3 : 1); // planes, or the hot spot for cursors
    // For a cursor these two fields are the hot spot (3, 5); for an icon they are planes 1 and 32
    // bits per pixel.
    put16(b, cursor ? 5 : 32);
    put32(b, imageBytes);
    // The image starts at 22, after the 6-byte header and the one 16-byte entry.
    put32(b, 22);
    put32(b, 40);
    put32(b, 16);
    put32(b, 32); // twice the height: image and mask
    put16(b, 1);
    put16(b, 32);
    // Compression BI_RGB, image size, both resolutions and both colour counts, all zero.
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    // Each pixel is stored as a little-endian word, so 0xFFFF0000 becomes the bytes 00 00 FF FF:
    // blue 0, green 0, red FF, alpha FF.
    for (int i = 0; i < 16 * 16; ++i)
        put32(b, bgra);
    // An AND mask of all zero bits leaves every pixel opaque.
    for (int i = 0; i < 16 * 4; ++i)
        b.push_back(0);
    return b;
}

// A 2 x 2 24-bit bitmap file.
std::vector<uint8_t> bitmapFile() {
    std::vector<uint8_t> b = {'B', 'M'};
    // File size 70 = 14 + 40 + 16, where each 2-pixel row takes 6 bytes and is padded to 8.
    put32(b, 14 + 40 + 16);
    put32(b, 0);
    // Pixels start at 54, just past the file header and the info header.
    put32(b, 54);
    put32(b, 40);
    put32(b, 2);
    put32(b, 2);
    put16(b, 1);
    put16(b, 24);
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    for (int row = 0; row < 2; ++row) {
        // Two white pixels, then two padding bytes.
        for (int i = 0; i < 6; ++i)
            b.push_back(0xFF);
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

const std::vector<uint8_t> kIcon = iconFile(false, 0xFFFF0000); // opaque red
const std::vector<uint8_t> kCursor = iconFile(true, 0xFF00FF00);
const std::vector<uint8_t> kBitmap = bitmapFile();
const char kBlobBytes[] = "raw bytes";

// The RAW entry is looked up below under the type name "SKIN"; the icon entry is found under
// RT_GROUP_ICON.
const VEKRESOURCE kResources[] = {
    {VEKRES_STRING, kGreeting, "Hello, player", 0, nullptr},
    {VEKRES_STRING, kEmpty, "", 0, nullptr},
    {VEKRES_ICON, kAppIcon, kIcon.data(), static_cast<DWORD>(kIcon.size()), nullptr},
    {VEKRES_CURSOR, kPointer, kCursor.data(), static_cast<DWORD>(kCursor.size()), nullptr},
    {VEKRES_BITMAP, kPicture, kBitmap.data(), static_cast<DWORD>(kBitmap.size()), nullptr},
    {VEKRES_RAW, kBlob, kBlobBytes, sizeof kBlobBytes, "SKIN"},
};
VEK_RESOURCES(kResources);

TEST(ResourcesTest, StringsLoadByIdAndAreCutToTheBuffer) {
    char buffer[64];
    // 13 is the length of "Hello, player" without its terminating zero.
    EXPECT_EQ(LoadString(nullptr, kGreeting, buffer, sizeof buffer), 13);
    EXPECT_STREQ(buffer, "Hello, player");
    // A 6-character buffer keeps 5 characters plus the terminating zero, so the count is 5.
    EXPECT_EQ(LoadString(GetModuleHandle(nullptr), kGreeting, buffer, 6), 5);
    EXPECT_STREQ(buffer, "Hello");
    const char* direct = nullptr;
    // With a size of 0 the buffer receives a pointer to the stored text instead of a copy, and the
    // count is still the full length. The text need not end in a zero, so it is read with an
    // explicit length.
    EXPECT_EQ(LoadString(nullptr, kGreeting, reinterpret_cast<LPSTR>(&direct), 0), 13);
    ASSERT_TRUE(direct);
    EXPECT_EQ(std::string(direct, 13), "Hello, player");
    // An empty string gives 0, just as a missing one does.
    EXPECT_EQ(LoadString(nullptr, kEmpty, buffer, sizeof buffer), 0);
    // A negative size is no buffer at all: nothing is written, not even the terminating zero.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadString(nullptr, kGreeting, buffer, -1), 0);
    EXPECT_EQ(buffer[0], 'x');
    // Clears the last error so that an error left over from an earlier call cannot satisfy the
    // check below.
    SetLastError(0);
    EXPECT_EQ(LoadString(nullptr, 999, buffer, sizeof buffer), 0);
    // A missing id still leaves an empty string in the buffer.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(ResourcesTest, FindResourceByTypeAndIdAndRawBytesComeBackAsGiven) {
    HRSRC blob = FindResource(nullptr, MAKEINTRESOURCE(kBlob), "skin");
    ASSERT_TRUE(blob) << "type names compare without regard to case";
    // 10 bytes: sizeof counts the terminating zero of "raw bytes".
    EXPECT_EQ(SizeofResource(nullptr, blob), sizeof kBlobBytes);
    EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(nullptr, blob))), "raw bytes");
    EXPECT_TRUE(FindResource(nullptr, "#13", "SKIN")) << "\"#n\" names the number n";
    EXPECT_TRUE(FindResource(nullptr, MAKEINTRESOURCE(kAppIcon), RT_GROUP_ICON));
    SetLastError(0);
    // The same id under another type is not found.
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(kAppIcon), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Another module has none of this program's resources.
    HMODULE platform = GetModuleHandle("libplatform.so");
    // Only checked when a library is loaded under that name.
    if (platform) {
        EXPECT_EQ(FindResource(platform, MAKEINTRESOURCE(kBlob), "SKIN"), nullptr);
    }
}

TEST(ResourcesTest, AddingNeedsAModuleAddressAndWellFormedEntries) {
    VEKRESOURCE bad = {VEKRES_ICON, 1, nullptr, 0, nullptr};
    // The entry has no data, so it is rejected even with a valid module address.
    EXPECT_FALSE(VekAddResources(kResources, &bad, 1));
    int onTheStack = 0;
    EXPECT_FALSE(VekAddResources(&onTheStack, kResources, 1)) << "a stack address is in no module";
    // A RAW entry without a type name is rejected.
    VEKRESOURCE untyped = {VEKRES_RAW, 1, "x", 1, nullptr};
    EXPECT_FALSE(VekAddResources(kResources, &untyped, 1));
}

TEST(ResourcesTest, IconsCursorsAndBitmapsLoadFromTheModule) {
    HICON icon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(kAppIcon));
    ASSERT_TRUE(icon);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    GetObject(info.hbmColor, sizeof bm, &bm);
    // The 16 × 16 file image comes back 32 pixels wide.
    EXPECT_EQ(bm.bmWidth, 32) << "LoadIcon gives the system's icon size";
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmap(32, 32, 1, 32, nullptr);
    SelectObject(hdc, canvas);
    DrawIcon(hdc, 0, 0, icon);
    // (10, 10) lies inside the scaled red image.
    EXPECT_EQ(GetPixel(hdc, 10, 10), RGB(255, 0, 0));
    DeleteDC(hdc);
    DeleteObject(canvas);
    // GetIconInfo hands back bitmaps that the caller deletes.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    // LoadImage with a null instance still finds the program's icon; LoadIcon does not, as the
    // last check shows.
    HANDLE small = LoadImage(nullptr, MAKEINTRESOURCE(kAppIcon), IMAGE_ICON, 16, 16, 0);
    EXPECT_TRUE(small);
    EXPECT_TRUE(LoadCursor(GetModuleHandle(nullptr), MAKEINTRESOURCE(kPointer)));
    HANDLE bitmap = LoadImage(nullptr, MAKEINTRESOURCE(kPicture), IMAGE_BITMAP, 0, 0, 0);
    ASSERT_TRUE(bitmap);
    GetObject(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(99), IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(kAppIcon)), nullptr) << "NULL: the standard icons only";
}

TEST(ResourcesTest, StandardIconsAreSharedAndDrawn) {
    for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
        HICON icon = LoadIcon(nullptr, id);
        ASSERT_TRUE(icon);
        EXPECT_EQ(LoadIcon(nullptr, id), icon) << "the same shared icon each time";
    }
    // Numeric id 1 is not among the standard icons.
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_TRUE(LoadCursor(nullptr, IDC_ARROW));
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmap(32, 32, 1, 32, nullptr);
    SelectObject(hdc, canvas);
    RECT all{0, 0, 32, 32};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(hdc, &all, green);
    DrawIcon(hdc, 0, 0, LoadIcon(nullptr, IDI_HAND));
    EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(0, 255, 0)) << "the corner is transparent";
    // (6, 16) lies inside the drawn IDI_HAND picture, where the colour is RGB(192, 0, 0).
    EXPECT_EQ(GetPixel(hdc, 6, 16), RGB(192, 0, 0));
    DeleteDC(hdc);
    DeleteObject(canvas);
    DeleteObject(green);
}

} // namespace
