// Mapping clipboard formats to and from the desktop's MIME types, for clipboard and drag and drop.
#include "ui/clipboard/mime_formats.h"

#include "ui/clipboard/format_convert.h"
#include "ui/qt_app.h"

#include <QImage>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace platform::clipboard {
namespace {

// kTextUtf8 is matched only as an exact string in formatFor; other text/plain variants are
// recognised by the prefix test in hasPlainText.
const QString kText = QStringLiteral("text/plain");
const QString kTextUtf8 = QStringLiteral("text/plain;charset=utf-8");
const QString kRtf = QStringLiteral("text/rtf");
const QString kRtfOther = QStringLiteral("application/rtf");
const QString kUris = QStringLiteral("text/uri-list");
const QString kImage = QStringLiteral("application/x-qt-image");
// Registered formats travel under this prefix with the format name and a closing quote appended,
// e.g. a format named "X" becomes application/x-qt-windows-mime;value="X".
const QString kNamedPrefix = QStringLiteral("application/x-qt-windows-mime;value=\"");

UINT rtfFormat() {
    // Registered once per process; later calls reuse the same format number.
    static const UINT format = RegisterClipboardFormat("Rich Text Format");
    return format;
}

std::string formatName(UINT format) {
    char name[256];
    // On failure the length is 0, giving an empty name, which mimeTypeFor treats as "no MIME
    // type".
    int length = GetClipboardFormatName(format, name, sizeof name);
    return std::string(name, static_cast<size_t>(std::max(length, 0)));
}

QString mimeTypeFor(UINT format) {
    if (isTextFormat(format)) return kText;
    if (format == CF_HDROP) return kUris;
    if (format == CF_DIB || format == CF_BITMAP) return kImage;
    if (format == rtfFormat()) return kRtf;
    // Only registered formats (0xC000 and up) have names to look up; any other unlisted standard
    // format gets no MIME type.
    std::string name = format >= 0xC000 ? formatName(format) : std::string();
    if (name.empty()) return {};
    return kNamedPrefix + toolkitText(name.c_str()) + QLatin1Char('"');
}

std::vector<std::string> localFiles(const QMimeData& mime) {
    std::vector<std::string> files;
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile()) files.push_back(ansiText(url.toLocalFile()));
    return files;
}

// A packed DIB's pixels as an image, whatever its depth (made through a bitmap).
QImage imageFromDib(const std::string& bytes) {
    // Going DIB to bitmap to DIB turns any depth the source had into the packed 32-bit form
    // dibFromBitmap makes, so the row copy below only handles 4 bytes per pixel.
    HGLOBAL dib = blockFrom(bytes);
    HBITMAP bitmap = dib ? bitmapFromDib(dib) : nullptr;
    if (dib) GlobalFree(dib);
    HGLOBAL flat = bitmap ? dibFromBitmap(bitmap) : nullptr;
    if (bitmap) DeleteObject(bitmap);
    std::string pixels = flat ? blockBytes(flat) : std::string();
    if (flat) GlobalFree(flat);
    if (pixels.size() < sizeof(BITMAPINFOHEADER)) return {};
    BITMAPINFOHEADER header;
    memcpy(&header, pixels.data(), sizeof header);
    int width = header.biWidth, height = header.biHeight;
    QImage image(width, height, QImage::Format_RGB32);
    // Row y of the image comes from DIB row height-1-y; e.g. width 10, height 3: y=0 reads 40
    // bytes starting 80 bytes after the header.
    for (int y = 0; y < height; ++y) {
        // Bottom-up rows.
        const char* row = pixels.data() + sizeof header + static_cast<size_t>(height - 1 - y) *
                                                              static_cast<size_t>(width) * 4;
        memcpy(image.scanLine(y), row, static_cast<size_t>(width) * 4);
    }
    return image;
}

std::string dibFromImage(const QImage& picture) {
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = image.width();
    header.biHeight = image.height();
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    size_t rowBytes = static_cast<size_t>(image.width()) * 4;
    header.biSizeImage = static_cast<DWORD>(rowBytes * static_cast<size_t>(image.height()));
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    // Rows are written last to first, giving the bottom-up order a positive biHeight stands for.
    for (int y = image.height() - 1; y >= 0; --y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    return bytes;
}

// Text proper: the toolkit would also read a bare address list as text, which a file list is not.
bool hasPlainText(const QMimeData& mime) {
    const QStringList types = mime.formats();
    return std::any_of(types.begin(), types.end(),
                       [](const QString& type) { return type == kText || type.startsWith(kText + ';'); });
}

// Skips 0, which RegisterClipboardFormat returns on failure, and formats already listed, so each
// appears once in the order first added.
void addOnce(std::vector<UINT>& formats, UINT format) {
    if (format && std::find(formats.begin(), formats.end(), format) == formats.end())
        formats.push_back(format);
}

} // namespace

// The order of additions sets the order readers see: the offer's named formats, then rich text,
// files, Unicode text, then DIB.
std::vector<UINT> formatsOfMime(const QMimeData& mime) {
    std::vector<UINT> formats;
    const QStringList types = mime.formats();
    for (const QString& type : types) {
        if (!type.startsWith(kNamedPrefix) || !type.endsWith(QLatin1Char('"'))) continue;
        QString name = type.mid(kNamedPrefix.size(), type.size() - kNamedPrefix.size() - 1);
        if (!name.isEmpty()) addOnce(formats, RegisterClipboardFormat(ansiText(name).c_str()));
    }
    if (types.contains(kRtf) || types.contains(kRtfOther)) addOnce(formats, rtfFormat());
    // A uri-list counts as a file list only if at least one URL is a local file, matching what
    // handleFromMime can build.
    if (types.contains(kUris) && !localFiles(mime).empty()) addOnce(formats, CF_HDROP);
    if (hasPlainText(mime)) addOnce(formats, CF_UNICODETEXT);
    if (mime.hasImage()) addOnce(formats, CF_DIB);
    return formats;
}

HANDLE handleFromMime(const QMimeData& mime, UINT format) {
    if (isTextFormat(format)) {
        if (!hasPlainText(mime)) return nullptr;
        // One Unicode string serves all three text formats; textFromUtf16 encodes it for the one
        // asked for.
        return blockFrom(textFromUtf16(mime.text().toStdU16String(), format));
    }
    if (format == CF_HDROP) {
        std::vector<std::string> files = localFiles(mime);
        return files.empty() ? nullptr : dropFilesBlock(files, POINT{0, 0}, false);
    }
    if (format == CF_DIB || format == CF_BITMAP) {
        if (!mime.hasImage()) return nullptr;
        // CF_BITMAP is made from the same DIB; the intermediate block is freed once the bitmap
        // exists, and a failed block comes back as null.
        HGLOBAL dib = blockFrom(dibFromImage(qvariant_cast<QImage>(mime.imageData())));
        if (format == CF_DIB || !dib) return dib;
        HBITMAP bitmap = bitmapFromDib(dib);
        GlobalFree(dib);
        return bitmap;
    }
    if (format == rtfFormat()) {
        // Prefers text/rtf and falls back to application/rtf, the two names formatsOfMime
        // accepted.
        QByteArray rtf = mime.data(mime.hasFormat(kRtf) ? kRtf : kRtfOther);
        if (rtf.isEmpty()) return nullptr;
        // Rich text on the clipboard is a zero-ended string.
        return blockFrom(std::string(rtf.constData(), static_cast<size_t>(rtf.size())) + '\0');
    }
    // Anything else is passed through byte for byte under its named MIME type.
    QString type = mimeTypeFor(format);
    if (type.isEmpty() || !mime.hasFormat(type)) return nullptr;
    QByteArray bytes = mime.data(type);
    return blockFrom(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

FormatMime::FormatMime(std::vector<UINT> formats, Source source)
    : formats_(std::move(formats)), source_(std::move(source)) {}

// Several formats share a MIME type (the three text formats, CF_DIB and CF_BITMAP), so each type
// is listed once, at its first format's position.
QStringList FormatMime::formats() const {
    QStringList types;
    for (UINT format : formats_) {
        QString type = mimeTypeFor(format);
        if (!type.isEmpty() && !types.contains(type)) types.append(type);
    }
    return types;
}

bool FormatMime::hasFormat(const QString& mimeType) const {
    return formatFor(mimeType) != 0;
}

UINT FormatMime::formatFor(const QString& mimeType) const {
    // The two alternative MIME names fold onto the ones mimeTypeFor produces, so a lookup can
    // compare with it directly.
    QString type = mimeType == kTextUtf8 ? kText : mimeType == kRtfOther ? kRtf : mimeType;
    // Text is best taken in Unicode when the offer has it.
    if (type == kText && std::find(formats_.begin(), formats_.end(),
                                   static_cast<UINT>(CF_UNICODETEXT)) != formats_.end())
        return CF_UNICODETEXT;
    // Otherwise the first listed format with that MIME type wins, e.g. with CF_TEXT before
    // CF_OEMTEXT and no CF_UNICODETEXT, text comes from CF_TEXT.
    for (UINT format : formats_)
        if (mimeTypeFor(format) == type) return format;
    return 0;
}

QVariant FormatMime::retrieveData(const QString& mimeType, QMetaType type) const {
    UINT format = formatFor(mimeType);
    std::string bytes;
    // An unknown MIME type or a source that cannot supply the bytes gives an empty QVariant.
    if (!format || !source_(format, bytes)) return {};
    if (isTextFormat(format)) {
        QString text = QString::fromStdU16String(textAsUtf16(bytes, format));
        // Callers asking for a string get a QString; every other request gets the text as UTF-8
        // bytes.
        if (type.id() == QMetaType::QString) return text;
        return text.toUtf8();
    }
    if (format == CF_DIB || format == CF_BITMAP) return imageFromDib(bytes);
    if (format == CF_HDROP) {
        QByteArray list;
        // Each file name becomes an encoded file URL ended by CRLF, the text/uri-list layout.
        for (const std::string& name : dropFilesNames(bytes))
            list += QUrl::fromLocalFile(toolkitText(name.c_str())).toEncoded() + "\r\n";
        return list;
    }
    // Rich text is cut at its first zero byte; with no zero, find gives npos and the whole string
    // is kept.
    if (format == rtfFormat()) bytes = bytes.substr(0, bytes.find('\0'));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace platform::clipboard
