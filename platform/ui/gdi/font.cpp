// Fonts: LOGFONTs matched to toolkit fonts, and their metrics.
#include "ui/gdi/font.h"

#include "ui/qt_app.h"
#include "ui/text_codec.h"

#include <winbase.h>

#include <QFontDatabase>

#include <cctype>
#include <cmath>
#include <cstring>

namespace platform::gdi {
namespace {

constexpr const char* kSans = "Liberation Sans";
constexpr const char* kSerif = "Liberation Serif";
constexpr const char* kMono = "Liberation Mono";
// The cell height used when lfHeight is 0.
constexpr int kDefaultCellHeight = 16;

// Pairs a lower-case Windows face name with a family; familyFor lower-cases the request first, so
// matching ignores case.
struct FaceMapping {
    const char* windowsFace;
    const char* family;
};

// Windows faces the suite's themes name, with the installed families that look closest.
constexpr FaceMapping kFaces[] = {
    {"arial", kSans},
    {"helvetica", kSans},
    {"ms sans serif", kSans},
    {"ms shell dlg", kSans},
    {"microsoft sans serif", kSans},
    {"system", kSans},
    {"small fonts", kSans},
    {"tahoma", kSans},
    {"verdana", "DejaVu Sans"},
    {"courier", kMono},
    {"courier new", kMono},
    {"fixedsys", kMono},
    {"terminal", kMono},
    {"lucida console", kMono},
    {"times", kSerif},
    {"times new roman", kSerif},
    {"ms serif", kSerif},
};

// Casting to unsigned char before tolower keeps bytes above 127 defined.
std::string lower(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    }
    return out;
}

// The low two bits of the byte hold the pitch and the high nibble holds the family. Fixed pitch or
// FF_MODERN picks the mono family, FF_ROMAN picks serif, and anything else picks sans.
const char* familyByPitch(BYTE pitchAndFamily) {
    if ((pitchAndFamily & 0x03) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN) {
        return kMono;
    }
    return (pitchAndFamily & 0xF0) == FF_ROMAN ? kSerif : kSans;
}

int cellHeight(const QFont& font) {
    QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

// A positive LOGFONT height is the cell (ascent + descent); find the largest pixel size that
// fits it.
int pixelSizeForCell(QFont font, int cell) {
    // The first guess scales the cell by how far the font overshoots at that pixel size. Example:
    // cell 16 measuring 19 gives round(256 / 19) = 13, which is then checked against 16.
    font.setPixelSize(cell);
    int measured = cellHeight(font);
    int size = measured > 0
                   ? std::max(1, static_cast<int>(std::lround(1.0 * cell * cell / measured)))
                   : cell;
    // At most four one-pixel steps down, never below 1, so a poor first guess can still leave a
    // size whose cell exceeds the target.
    for (int i = 0; i < 4 && size > 1; ++i) {
        font.setPixelSize(size);
        if (cellHeight(font) <= cell) {
            break;
        }
        --size;
    }
    return size;
}

} // namespace

// The order is the mapping table, then a face installed under its own name, then a family chosen
// from the pitch byte. A null or empty name falls straight to the pitch.
std::string familyFor(const char* faceName, BYTE pitchAndFamily) {
    std::string face = lower(faceName != nullptr ? faceName : "");
    for (const FaceMapping& m : kFaces) {
        if (face == m.windowsFace) {
            return m.family;
        }
    }
    if (!face.empty() && QFontDatabase::hasFamily(fromAnsi(faceName, -1))) {
        return faceName;
    }
    return familyByPitch(pitchAndFamily);
}

// Builds the QFont once and caches it in qfont. Later calls return the cached font, so editing
// logFont after first use has no effect.
const QFont& Font::resolved() {
    if (qfont) {
        return *qfont;
    }
    ensureQtApplication();
    const LOGFONT& lf = logFont;
    auto font = std::make_unique<QFont>(
        fromAnsi(familyFor(lf.lfFaceName, lf.lfPitchAndFamily).c_str(), -1));
    font->setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    font->setHintingPreference(QFont::PreferFullHinting);
    // A weight of zero or less means FW_NORMAL, and weights above FW_HEAVY are clamped. The number
    // is handed to QFont as its weight unchanged.
    int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(lf.lfWeight, FW_HEAVY);
    font->setWeight(static_cast<QFont::Weight>(weight));
    font->setItalic(lf.lfItalic != 0);
    font->setUnderline(lf.lfUnderline != 0);
    font->setStrikeOut(lf.lfStrikeOut != 0);
    font->setKerning(false);
    // A negative height is the character height and is used directly as the pixel size. A positive
    // height is a cell solved by pixelSizeForCell, and zero uses kDefaultCellHeight.
    if (lf.lfHeight < 0) {
        font->setPixelSize(std::max(1, -lf.lfHeight));
    } else {
        font->setPixelSize(
            pixelSizeForCell(*font, lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight));
    }
    // A positive lfWidth stretches the font toward that average character width. Example: width 6
    // with an average of 8 gives stretch 75, clamped to 1..4000.
    if (lf.lfWidth > 0) {
        int average = QFontMetrics(*font).averageCharWidth();
        if (average > 0) {
            font->setStretch(std::clamp(100 * lf.lfWidth / average, 1, 4000));
        }
    }
    qfont = std::move(font);
    return *qfont;
}

Font* fontFrom(HGDIOBJ handle) {
    return lookupAs<Font>(handle, Kind::Font);
}

FontMetrics metricsOf(Font& font) {
    const QFont& q = font.resolved();
    QFontMetrics m(q);
    FontMetrics out{};
    out.ascent = m.ascent();
    out.descent = m.descent();
    // Internal leading is how far the cell exceeds the pixel size, never negative.
    out.internalLeading = std::max(0, out.ascent + out.descent - q.pixelSize());
    out.externalLeading = std::max(0, m.leading());
    out.averageWidth = m.averageCharWidth();
    out.maxWidth = m.maxWidth();
    return out;
}

int textWidth(Font& font, const QString& text) {
    return QFontMetrics(font.resolved()).horizontalAdvance(text);
}

QString fromAnsi(const char* text, int length) {
    std::u16string wide = ansiToUtf16(text, length);
    return QString::fromStdU16String(wide);
}

} // namespace platform::gdi

using namespace platform::gdi;

// Copies the LOGFONT and forces the last face-name byte to NUL, so later reads of lfFaceName stop
// inside the array. The QFont itself is built on first use.
HFONT WINAPI CreateFontIndirect(const LOGFONT* lf) {
    if (lf == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* font = new Font();
    font->logFont = *lf;
    font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return publish(font);
}

HFONT WINAPI CreateFont(int height, int width, int escapement, int orientation, int weight,
                        DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                        DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                        DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // The DWORD flags are truncated to the LOGFONT's byte fields.
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName != nullptr) {
        // Copying at most LF_FACESIZE - 1 bytes leaves the zero-initialised last byte in place, so
        // the name stays terminated.
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    }
    return CreateFontIndirect(&lf);
}
