// Helpers of the image library's tests: a private folder, giflib's decoding of a file and the
// screens a viewer shows from it, pictures made by ImageMagick, and a window that records the
// loaders' messages.
#pragma once

#include "gif_builder.h"

#include <vektest_support.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace imagetest {

// A folder of its own for one test, removed with everything in it.
class TempDir {
public:
    TempDir() = default;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const;
    std::string write(const std::string& name, const Bytes& bytes) const;
    std::vector<std::string> names() const;

private:
    vektest::TempFolder folder_{"vekimage-test"};
    std::filesystem::path dir_ = folder_.path();
};

Bytes readBytes(const std::string& path);

// giflib's reading of a file, frame by frame, as far as giflib gets.
struct RefFrame {
    int left = 0, top = 0, width = 0, height = 0; // as stored
    bool interlaced = false;
    int disposal = 0, delay = 0, transparent = -1;
    std::vector<Rgb> palette;     // 256 entries, black past the table
    std::vector<uint8_t> pixels;  // width x height indices in display order
};
struct RefGif {
    int width = 0, height = 0;
    bool globalTable = false;
    Rgb background;
    std::vector<RefFrame> frames; // only frames giflib read completely
    bool failed = false;          // giflib stopped with an error
};
RefGif giflibDecode(const Bytes& file);

// The logical screen while each frame is due, from giflib's frames: background colour first,
// transparent pixels left out, frames cut to the screen, disposal 2 and 3 applied.
std::vector<std::vector<Rgb>> referenceScreens(const RefGif& gif);

// Runs ImageMagick's convert with the arguments (the output file last); false when it fails.
bool imageMagick(const std::vector<std::string>& arguments);

// libjpeg's own decoding of a JPEG file to red, green, blue; empty when it cannot be read.
std::vector<Rgb> libjpegDecode(const std::string& path, int* width, int* height);

// Runs a program with arguments, standard output and error into files; the exit code.
int runProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& outPath, const std::string& errPath);

// A 24-bit BMP file's pixels, top-down; empty when it cannot be read.
std::vector<Rgb> readBmp24(const std::string& path, int* width = nullptr, int* height = nullptr);

// A message-only window that records the image loaders' messages (1098 to 1108).
class LoaderWindow {
public:
    LoaderWindow();
    ~LoaderWindow();
    HWND hwnd() const { return hwnd_; }
    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Runs this thread's messages until `message` has arrived; what arrived so far, in order.
    const std::vector<Posted>& waitFor(UINT message);
    // Runs whatever messages are waiting now, without blocking.
    const std::vector<Posted>& drain();
    std::vector<UINT> messages() const;
    void forget() { posted_.clear(); }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    std::vector<Posted> posted_;
};

// A memory DC on a top-down DIB section of the given depth (8, 24 or 32 bits); 8-bit ones get
// `palette` (black past its end).
class DibCanvas {
public:
    DibCanvas(int width, int height, int bits, const std::vector<Rgb>& palette = {});
    ~DibCanvas();
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    COLORREF pixel(int x, int y) const { return GetPixel(dc_, x, y); }
    void fill(COLORREF color);
    void set(int x, int y, COLORREF color) { SetPixelV(dc_, x, y, color); }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

COLORREF colorRef(const Rgb& c);

} // namespace imagetest
