// vekimg: a command-line look at a banner picture through the image library.
//
//   vekimg --info FILE          one line per frame: index, left, top, width, height, delay in ms,
//                               disposal, transparent index or -1; then "frames N"
//   vekimg --bmp PREFIX FILE    PREFIX-0.bmp, PREFIX-1.bmp, ...: the logical screen while each
//                               frame is due (24-bit); for a JPEG the one picture
//
// A broken file is named on standard error and the exit code is 1, after the frames that could be
// decoded were listed or written.
#include "gif_compose.h"
#include "gif_internal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vekimage;

namespace {

int usage() {
    std::fprintf(stderr, "usage: vekimg --info FILE\n       vekimg --bmp PREFIX FILE\n");
    return 2;
}

// A 24-bit bottom-up BMP of top-down rows of blue, green, red.
bool writeBmp(const std::string& path, int width, int height,
              const std::vector<uint8_t>& bgrTopDown) {
    // Each BMP row is padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up
    // to 16.
    const DWORD stride = (DWORD(width) * 3 + 3) & ~DWORD{3};
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42; // "BM"
    // The pixels start right after the two headers, since a 24-bit picture has no palette.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + stride * DWORD(height);
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = stride * DWORD(height);
    // The buffer starts zero-filled, so the padding bytes at the end of each row are written as
    // zeros.
    std::vector<uint8_t> bytes(file.bfSize);
    std::memcpy(bytes.data(), &file, sizeof file);
    std::memcpy(bytes.data() + sizeof file, &info, sizeof info);
    // A positive biHeight makes the file bottom-up, so top-down row y goes to slot height-1-y:
    // with height 3, row 0 lands in the last slot.
    for (int y = 0; y < height; ++y)
        std::memcpy(bytes.data() + file.bfOffBits + size_t(height - 1 - y) * stride,
                    bgrTopDown.data() + size_t(y) * width * 3, size_t(width) * 3);
    HANDLE out = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as a failure just as an error from WriteFile does.
    const bool ok = WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(out);
    return ok;
}

// For prefix "out" and index 2 this gives "out-2.bmp".
std::string frameName(const std::string& prefix, int index) {
    return prefix + "-" + std::to_string(index) + ".bmp";
}

// Returns 1 so that callers can hand it on directly as the exit code.
int failWrite(const std::string& path) {
    std::fprintf(stderr, "vekimg: cannot write %s\n", path.c_str());
    return 1;
}

int showJpeg(const char* path, const char* prefix) {
    HBITMAP bitmap = nullptr;
    // A nonzero reason picks its message from the table below, where index 0 stands for success.
    const int reason = loadJpegBitmap(path, &bitmap);
    if (reason != 0) {
        static const char* const texts[] = {"", "cannot open the file", "not a readable JPEG file",
                                            "picture too large for a bitmap"};
        std::fprintf(stderr, "vekimg: %s: %s\n", path, texts[reason]);
        return 1;
    }
    DIBSECTION dib = {};
    // The DIB section gives the picture's size, its row stride and a pointer to its pixels.
    GetObject(bitmap, sizeof dib, &dib);
    const int width = dib.dsBm.bmWidth, height = dib.dsBm.bmHeight;
    int status = 0;
    if (!prefix) {
        // A JPEG is listed as one frame covering the whole picture at 0,0, with no delay, disposal
        // 0 and no transparent index.
        std::printf("0 0 0 %d %d 0 0 -1\nframes 1\n", width, height);
    } else {
        std::vector<uint8_t> rows(size_t(width) * height * 3);
        const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
        // The rows are copied with the bitmap's own stride, bmWidthBytes, which may include
        // padding, into tightly packed rows of width*3 bytes.
        for (int y = 0; y < height; ++y)
            std::memcpy(rows.data() + size_t(y) * width * 3, bits + size_t(y) * dib.dsBm.bmWidthBytes,
                        size_t(width) * 3);
        if (!writeBmp(frameName(prefix, 0), width, height, rows))
            status = failWrite(frameName(prefix, 0));
    }
    // The bitmap is freed on both paths, including after a failed write.
    DeleteObject(bitmap);
    return status;
}

int showGif(const char* path, const std::vector<uint8_t>& bytes, const char* prefix) {
    GifDecoder decoder(bytes.data(), bytes.size());
    const GifStatus header = decoder.readHeader();
    // Anything but Frame from the header means there is no logical screen, so nothing is listed or
    // written.
    if (header != GifStatus::Frame) {
        std::fprintf(stderr, "vekimg: %s: %s\n", path, gifStatusText(header));
        return 1;
    }
    // One canvas lives across all frames, so each BMP shows the screen after every frame so far
    // was drawn onto it.
    GifCanvas canvas(decoder.screen());
    std::vector<uint8_t> rows;
    GifFrame frame;
    int frames = 0;
    int status = 0;
    for (;;) {
        // End stops cleanly; any other status but Frame is reported with the count of frames
        // already handled, and the listing still ends with its frames line.
        const GifStatus result = decoder.next(frame);
        if (result == GifStatus::End)
            break;
        if (result != GifStatus::Frame) {
            std::fprintf(stderr, "vekimg: %s: %s (after %d frames)\n", path, gifStatusText(result),
                         frames);
            status = 1;
            break;
        }
        // A frame with a defect is still listed or drawn but turns the exit code to 1; trailing
        // newlines are trimmed so that the message stays on one line.
        if (!frame.defect.empty()) {
            std::string text = frame.defect;
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            std::fprintf(stderr, "vekimg: %s: frame %d: %s\n", path, frames, text.c_str());
            status = 1;
        }
        if (!prefix) {
            // GIF delays are in hundredths of a second, so a delay of 7 is printed as 70 ms.
            std::printf("%d %d %d %d %d %d %d %d\n", frames, frame.left, frame.top, frame.width,
                        frame.height, frame.delay * 10, frame.disposal,
                        frame.transparent ? frame.transparentIndex : -1);
        } else {
            canvas.draw(frame);
            // Each canvas pixel is reordered to blue, green, red, the byte order writeBmp expects.
            rows.resize(canvas.pixels().size() * 3);
            for (size_t i = 0; i < canvas.pixels().size(); ++i) {
                rows[3 * i] = canvas.pixels()[i].b;
                rows[3 * i + 1] = canvas.pixels()[i].g;
                rows[3 * i + 2] = canvas.pixels()[i].r;
            }
            const std::string name = frameName(prefix, frames);
            // A failed write stops at once; files already written for earlier frames stay in
            // place.
            if (!writeBmp(name, canvas.width(), canvas.height(), rows))
                return failWrite(name);
        }
        ++frames;
    }
    // The frames line is printed even after a decoding error, counting only the frames that were
    // listed.
    if (!prefix)
        std::printf("frames %d\n", frames);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const char* prefix = nullptr;
    const char* path = nullptr;
    // The argument counts must match exactly; anything else gets the usage text and exit code 2.
    if (argc == 3 && std::strcmp(argv[1], "--info") == 0) {
        path = argv[2];
    } else if (argc == 4 && std::strcmp(argv[1], "--bmp") == 0) {
        prefix = argv[2];
        path = argv[3];
    } else {
        return usage();
    }
    std::vector<uint8_t> bytes;
    switch (readWholeFile(path, bytes, kMaxFileBytes)) {
    case FileRead::CannotOpen:
        std::fprintf(stderr, "vekimg: %s: cannot open the file\n", path);
        return 1;
    case FileRead::Failed:
        std::fprintf(stderr, "vekimg: %s: cannot read the file\n", path);
        return 1;
    case FileRead::Ok:
        break;
    }
    // The format is chosen by signature alone: "GIF" at the start, or the JPEG start-of-image
    // bytes FF D8; the file's name is not looked at.
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "GIF", 3) == 0)
        return showGif(path, bytes, prefix);
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return showJpeg(path, prefix);
    std::fprintf(stderr, "vekimg: %s: neither a GIF nor a JPEG file\n", path);
    return 1;
}
