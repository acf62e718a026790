// The image tests' private folder and giflib's view of a file.
#include "image_test.h"

#include <gif_lib.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace imagetest {

// Joins the name onto the test's folder without creating or checking anything, so the path may
// name a file that does not exist yet, such as an output file or an absent input.
std::string TempDir::path(const std::string& name) const { return (dir_ / name).string(); }

// Writes the bytes in binary mode, replacing any file of that name. The stream closes when `out`
// goes out of scope, so the file is complete once the call returns. Returning the path lets a
// caller pass it straight on.
std::string TempDir::write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path(name);
}

// Gives bare file names, not full paths, in whatever order the directory iterator yields them.
std::vector<std::string> TempDir::names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        out.push_back(entry.path().filename().string());
    return out;
}

// Reading through istreambuf iterators in binary mode keeps every byte untranslated. A file that
// cannot be opened gives an empty vector.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

namespace {

// Read cursor over a borrowed byte vector, handed to giflib as user data. The vector must outlive
// the GifFileType that reads through it.
struct Memory {
    const Bytes* bytes;
    size_t at = 0;
};

// giflib's input callback copies at most `wanted` bytes from the cursor and advances it. Near the
// end it returns fewer: with 10 bytes left and 255 wanted it gives 10, and at the end 0. A cut
// file therefore reaches giflib as a short read rather than as a copy past the buffer.
int readMemory(GifFileType* file, GifByteType* out, int wanted) {
    auto* memory = static_cast<Memory*>(file->UserData);
    const size_t n = std::min(size_t(wanted), memory->bytes->size() - memory->at);
    std::memcpy(out, memory->bytes->data() + memory->at, n);
    memory->at += n;
    return int(n);
}

// The result always has 256 entries, so any 8-bit index can be looked up directly. Entries past
// ColorCount stay black, and so do all of them when the map is null.
std::vector<Rgb> paletteOf(const ColorMapObject* map) {
    std::vector<Rgb> out(256);
    for (int i = 0; map && i < map->ColorCount && i < 256; ++i)
        out[size_t(i)] = Rgb{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
    return out;
}

} // namespace

// Walks the records in file order and carries the last graphic control block onto the next image.
// On any giflib error it sets `failed` and stops, keeping only the frames read completely before
// it.
RefGif giflibDecode(const Bytes& bytes) {
    RefGif gif;
    Memory memory{&bytes};
    int error = 0;
    GifFileType* file = DGifOpen(&memory, readMemory, &error);
    if (!file) {
        gif.failed = true;
        return gif;
    }
    gif.width = file->SWidth;
    gif.height = file->SHeight;
    // The background colour is taken only when its index lies inside the global table; otherwise
    // it stays black.
    gif.globalTable = file->SColorMap != nullptr;
    if (gif.globalTable && file->SBackGroundColor < file->SColorMap->ColorCount)
        gif.background = paletteOf(file->SColorMap)[size_t(file->SBackGroundColor)];
    // Control state for the coming image starts with no transparent index, the same state it is
    // reset to after every image.
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(file, &type) == GIF_ERROR) {
            gif.failed = true;
            break;
        }
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* block;
            if (DGifGetExtension(file, &code, &block) == GIF_ERROR) {
                gif.failed = true;
                break;
            }
            // Only a graphic control extension changes `control`. block[0] is the data length and
            // the data follows it.
            if (code == GRAPHICS_EXT_FUNC_CODE && block)
                DGifExtensionToGCB(block[0], block + 1, &control);
            // Skips the remaining sub-blocks. giflib sets `block` to null at the extension's end,
            // so a non-null block after the loop means the loop stopped on an error.
            while (block && DGifGetExtensionNext(file, &block) != GIF_ERROR) {
            }
            if (block) {
                gif.failed = true;
                break;
            }
            continue;
        }
        // Other record types carry nothing this decoder keeps.
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(file) == GIF_ERROR) {
            gif.failed = true;
            break;
        }
        RefFrame frame;
        const GifImageDesc& d = file->Image;
        frame.left = d.Left;
        frame.top = d.Top;
        frame.width = d.Width;
        frame.height = d.Height;
        frame.interlaced = d.Interlace;
        frame.disposal = control.DisposalMode;
        frame.delay = control.DelayTime;
        frame.transparent = control.TransparentColor;
        // A local table takes precedence over the global one. With neither, the palette is all
        // black.
        frame.palette = paletteOf(d.ColorMap ? d.ColorMap : file->SColorMap);
        frame.pixels.assign(size_t(d.Width) * d.Height, 0);
        // Interlaced rows arrive in four passes: every 8th row from 0, every 8th from 4, every 4th
        // from 2 and every 2nd from 1. For 10 rows that order is 0,8; 4; 2,6; 1,3,5,7,9. A plain
        // image starts at pass 3 with step 1, reading rows 0 upward once.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        bool ok = true;
        for (int pass = d.Interlace ? 0 : 3; ok && pass < 4; ++pass)
            for (int y = d.Interlace ? start[pass] : 0; ok && y < d.Height; y += d.Interlace ? step[pass] : 1)
                ok = DGifGetLine(file, frame.pixels.data() + size_t(y) * d.Width, d.Width) != GIF_ERROR;
        // A control block applies to one image only, so it is reset before the next record whether
        // or not this image decoded.
        control = GraphicsControlBlock{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        if (!ok) {
            gif.failed = true;
            break;
        }
        gif.frames.push_back(std::move(frame));
    }
    // Reached on both the success and the failure paths, so the file is always closed.
    DGifCloseFile(file, &error);
    return gif;
}

// Composes the frames onto one running screen. Each screen is recorded after its frame is drawn
// and before that frame's disposal is applied.
std::vector<std::vector<Rgb>> referenceScreens(const RefGif& gif) {
    std::vector<std::vector<Rgb>> out;
    const Rgb background = gif.globalTable ? gif.background : Rgb{};
    std::vector<Rgb> screen(size_t(gif.width) * gif.height, background);
    for (const RefFrame& f : gif.frames) {
        // Saved for disposal 3, which puts back what lay under the frame.
        const std::vector<Rgb> before = screen;
        // Frames are clipped to the screen. A 20-wide frame at left 30 on a 40-wide screen draws
        // only columns 30 to 39.
        const int right = std::min(f.left + f.width, gif.width);
        const int bottom = std::min(f.top + f.height, gif.height);
        for (int y = f.top; y < bottom; ++y)
            for (int x = f.left; x < right; ++x) {
                const uint8_t index = f.pixels[size_t(y - f.top) * f.width + (x - f.left)];
                // `transparent` is an int that is -1 when unset, so no 8-bit index equals it and
                // every pixel is drawn.
                if (index != f.transparent)
                    screen[size_t(y) * gif.width + x] = f.palette[index];
            }
        out.push_back(screen);
        // Disposal 2 clears the clipped frame area to the background, and 3 restores the screen
        // from before the frame. Every other value leaves the screen as drawn.
        if (f.disposal == 2) {
            for (int y = f.top; y < bottom; ++y)
                for (int x = f.left; x < right; ++x)
                    screen[size_t(y) * gif.width + x] = background;
        } else if (f.disposal == 3) {
            screen = before;
        }
    }
    return out;
}

// Puts each argument in single quotes on one shell line and discards the tool's error output.
// Success means the shell returned 0.
bool imageMagick(const std::vector<std::string>& arguments) {
    std::string command = "convert";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>/dev/null";
    return vektest::runCommand(command) == 0;
}

// Asks libjpeg for RGB output and reads one scanline at a time into a reused row buffer, so the
// result is top-down rows of `width` pixels.
std::vector<Rgb> libjpegDecode(const std::string& path, int* width, int* height) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return {};
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = int(info.output_width);
    *height = int(info.output_height);
    // Three bytes per pixel, because the output colour space is set to RGB before decompression
    // starts.
    std::vector<uint8_t> row(size_t(*width) * 3);
    std::vector<Rgb> out;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows = row.data();
        jpeg_read_scanlines(&info, &rows, 1);
        for (int x = 0; x < *width; ++x)
            out.push_back(Rgb{row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    return out;
}

int runProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& outPath, const std::string& errPath) {
    std::string command = "'" + program + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " >'" + outPath + "' 2>'" + errPath + "'";
    return vektest::runCommand(command);
}

// Reads the standard BMP header fields: data offset at 10, width at 18, height at 22 (all
// little-endian 32-bit) and the bit count at 28. A positive height means the rows are stored
// bottom-up, a negative one top-down.
std::vector<Rgb> readBmp24(const std::string& path, int* widthOut, int* heightOut) {
    const Bytes bytes = readBytes(path);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    auto le32 = [&](size_t at) {
        return int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24);
    };
    const int offset = le32(10), width = le32(18), height = le32(22);
    if ((bytes[28] | bytes[29] << 8) != 24 || width <= 0 || height == 0)
        return {};
    const int rows = std::abs(height);
    // Rows are padded to a multiple of 4 bytes: width 61 gives 183 bytes, rounded up to 184.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t{3};
    // Checks that every row fits in the file before any row is read, so a short file gives an
    // empty result.
    if (bytes.size() < size_t(offset) + stride * rows)
        return {};
    std::vector<Rgb> out(size_t(width) * rows);
    for (int y = 0; y < rows; ++y) {
        // Bottom-up files store the top row last: with 30 rows, output row 0 comes from stored row
        // 29.
        const size_t stored = height > 0 ? size_t(rows - 1 - y) : size_t(y);
        const uint8_t* row = bytes.data() + offset + stored * stride;
        for (int x = 0; x < width; ++x)
            out[size_t(y) * width + x] = Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    }
    if (widthOut)
        *widthOut = width;
    if (heightOut)
        *heightOut = rows;
    return out;
}

// Creates a message-only window, which is never shown but still receives posted messages. `this`
// is stored in its user data so the static procedure can find the object.
LoaderWindow::LoaderWindow() {
    WNDCLASS wc = {};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "VekImageTestWindow";
    RegisterClass(&wc);
    hwnd_ = CreateWindowEx(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                           nullptr);
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, LONG_PTR(this));
}

LoaderWindow::~LoaderWindow() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

// Messages in the loaders' range are recorded in arrival order instead of being handled, and any
// that arrive before `this` is stored are dropped. All other messages go to the default procedure.
LRESULT CALLBACK LoaderWindow::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= 1098 && message <= 1108) {
        auto* self = reinterpret_cast<LoaderWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
        if (self)
            self->posted_.push_back(Posted{message, wParam, lParam});
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Blocks in GetMessage, dispatching this thread's messages, until one of the wanted kind is in the
// record. It returns at once if such a message is already recorded, even from an earlier wait,
// until forget() clears the record. The loop also ends if GetMessage returns 0 or -1.
const std::vector<LoaderWindow::Posted>& LoaderWindow::waitFor(UINT message) {
    auto seen = [&] {
        for (const Posted& p : posted_)
            if (p.message == message)
                return true;
        return false;
    };
    MSG msg;
    while (!seen() && GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    return posted_;
}

// Dispatches only what is already queued, so messages posted after the queue empties are not seen.
const std::vector<LoaderWindow::Posted>& LoaderWindow::drain() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    return posted_;
}

std::vector<UINT> LoaderWindow::messages() const {
    std::vector<UINT> out;
    for (const Posted& p : posted_)
        out.push_back(p.message);
    return out;
}

// Header and a 256-entry colour table in one block, laid out as BITMAPINFO expects. The negative
// height makes the DIB top-down.
DibCanvas::DibCanvas(int width, int height, int bits, const std::vector<Rgb>& palette) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bits);
    info.header.biCompression = BI_RGB;
    if (bits == 8) {
        // An 8-bit canvas always gets 256 table entries; slots past the palette stay zeroed, which
        // is black.
        info.header.biClrUsed = 256;
        for (size_t i = 0; i < palette.size() && i < 256; ++i)
            info.colors[i] = RGBQUAD{palette[i].b, palette[i].g, palette[i].r, 0};
    }
    void* data = nullptr;
    bitmap_ = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &data,
                               nullptr, 0);
    // The section stays selected into the memory DC until destruction. The previous object is kept
    // so it can be selected back first.
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
}

// The bitmap is deselected first, because a bitmap still selected into a DC cannot be deleted.
DibCanvas::~DibCanvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

// Takes the size from the bitmap itself, so the whole canvas is filled.
void DibCanvas::fill(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    BITMAP bm = {};
    GetObject(bitmap_, sizeof bm, &bm);
    RECT all = {0, 0, bm.bmWidth, bm.bmHeight};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
}

// COLORREF keeps red in the low byte, the same form GetPixel returns, so the two can be compared
// directly.
COLORREF colorRef(const Rgb& c) { return RGB(c.r, c.g, c.b); }

} // namespace imagetest
