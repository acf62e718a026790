// SHGetFileInfo: what the desktop says about a file. The type name comes from the registry's
// HKEY_CLASSES_ROOT as on Windows (".ext" -> class -> description), else from the XDG shared MIME
// database, else Windows' own wording for an unknown type ("ZIP File", "File"). Icons come from the
// desktop's icon theme, else from a small set drawn here (folder, program, document).
#include "base/path.h"
#include "base/text_out.h"
#include "ui/gdi/icon.h"
#include "ui/qt_app.h"

#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// The order matters: SHGetFileInfo reports a kind's position here as iIcon, so Folder is 0,
// Program 1 and Document 2.
enum class Kind { Folder, Program, Document };

struct Subject {
    std::string path;      // as resolved
    std::string name;      // the last component
    std::string extension; // with its dot, or empty
    Kind kind = Kind::Document;
    DWORD attributes = 0;
};

// Trailing slashes go first, so "/a/b/" gives "b"; a path that shrinks to "/" (also "///") is
// returned whole rather than as an empty name.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// The last dot counts, so "a.tar.gz" gives ".gz"; a name whose only dot comes first, as ".bashrc",
// has no extension, while "a." gives ".".
std::string extensionOf(const std::string& name) {
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// Compared without regard to case, so "SETUP.EXE" is a program name.
bool isProgramName(const std::string& extension) {
    return strcasecmp(extension.c_str(), ".exe") == 0 || strcasecmp(extension.c_str(), ".com") == 0 ||
           strcasecmp(extension.c_str(), ".bat") == 0;
}

// False when the file must exist and does not.
bool describe(const char* given, DWORD attributes, bool useAttributes, Subject* out) {
    out->path = platform::resolvePath(given);
    out->name = lastComponent(out->path);
    out->extension = extensionOf(out->name);
    // With SHGFI_USEFILEATTRIBUTES the caller's attributes replace the disk: the file need not
    // exist and only the directory bit is read.
    if (useAttributes) {
        out->attributes = attributes;
        bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
        out->kind = folder ? Kind::Folder : isProgramName(out->extension) ? Kind::Program : Kind::Document;
        return true;
    }
    // Any stat failure, not only a missing file, ends up reported as ERROR_FILE_NOT_FOUND.
    struct stat info {};
    if (stat(out->path.c_str(), &info) != 0) return false;
    bool folder = S_ISDIR(info.st_mode);
    // Only two attribute values come from stat: directory or normal.
    out->attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // The owner's execute bit makes any non-folder a program, whatever its extension.
    bool executable = !folder && (info.st_mode & S_IXUSR);
    out->kind = folder                                              ? Kind::Folder
                : executable || isProgramName(out->extension) ? Kind::Program
                                                                    : Kind::Document;
    return true;
}

// A default value of a HKEY_CLASSES_ROOT key, or "".
std::string classesText(const std::string& key) {
    char text[256] = {};
    // Any failure, an absent key included, gives the empty string that typeName tests for.
    LONG size = sizeof text;
    if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), text, &size) != ERROR_SUCCESS) return {};
    return text;
}

QMimeType mimeTypeOf(const Subject& subject, bool useAttributes) {
    platform::ensureQtApplication();
    QMimeDatabase database;
    if (subject.kind == Kind::Folder) return database.mimeTypeForName("inode/directory");
    QString name = QString::fromLocal8Bit(subject.path.c_str());
    // When the file may not exist only its name is matched; otherwise the database may also look
    // at the file's contents.
    return useAttributes ? database.mimeTypeForFile(name, QMimeDatabase::MatchExtension)
                         : database.mimeTypeForFile(name);
}

// Tried in order: the registry description, "File folder", the MIME comment, "Application", the
// upper-cased extension, then "File"; "notes.xyz" with no registry entry and no known MIME type
// gives "XYZ File".
std::string typeName(const Subject& subject, const QMimeType& mime) {
    if (!subject.extension.empty() && subject.kind != Kind::Folder) {
        std::string typeClass = classesText(subject.extension);
        if (!typeClass.empty()) {
            std::string description = classesText(typeClass);
            if (!description.empty()) return description;
        }
    }
    if (subject.kind == Kind::Folder) return "File folder";
    // The default MIME type is what an unknown file gets, so its comment is passed over for the
    // wording below.
    if (mime.isValid() && !mime.isDefault() && !mime.comment().isEmpty())
        return platform::ansiText(mime.comment());
    if (subject.kind == Kind::Program) return "Application";
    // A bare "." extension, as in "a.", is too short and falls through to "File".
    if (subject.extension.size() > 1) {
        std::string upper = subject.extension.substr(1);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper + " File";
    }
    return "File";
}

// Our own pictures for when the desktop has no icon theme.
QImage drawnIcon(Kind kind, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(64, 64, 64));
    // Every coordinate scales with the size; at 32 the folder tab is 10 by 4 at (1, 6) and the
    // document gets ruled lines at y = 8, 12, 16, 20 and 24.
    int s = size;
    switch (kind) {
    case Kind::Folder:
        painter.setBrush(QColor(240, 200, 80));
        painter.drawRect(1, s / 5, s / 3, s / 8);
        painter.drawRect(1, s / 4 + 1, s - 3, s * 2 / 3 - 1);
        break;
    case Kind::Program:
        painter.setBrush(Qt::white);
        painter.drawRect(1, s / 8, s - 3, s * 3 / 4);
        painter.fillRect(2, s / 8 + 1, s - 4, std::max(2, s / 6), QColor(0, 0, 128));
        break;
    case Kind::Document:
        painter.setBrush(Qt::white);
        painter.drawRect(s / 6, 1, s * 2 / 3 - 1, s - 3);
        for (int y = s / 4; y < s - s / 6; y += std::max(2, s / 8))
            painter.drawLine(s / 6 + 3, y, s * 5 / 6 - 4, y);
        break;
    }
    return image;
}

QImage themeIcon(const QMimeType& mime, Kind kind, int size) {
    QIcon icon;
    // The type's own icon name is tried first, its generic name second, and folders then try
    // "folder"; an empty image tells the caller to draw its own.
    if (mime.isValid()) icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (icon.isNull() && kind == Kind::Folder) icon = QIcon::fromTheme("folder");
    if (icon.isNull()) return {};
    QImage image = icon.pixmap(size, size).toImage();
    if (image.isNull()) return {};
    // The theme may hand back a pixmap of another size, so it is scaled to exactly size by size.
    return image.convertToFormat(QImage::Format_ARGB32).scaled(size, size);
}

// An icon made from a picture's alpha: mostly transparent pixels are masked out.
HICON iconFromImage(const QImage& image) {
    using namespace platform::gdi;
    Icon* icon = newIcon(image.width(), image.height());
    // A failure here gives a null HICON, which makes SHGetFileInfo return 0.
    if (!icon) return nullptr;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb pixel = image.pixel(x, y);
            // Alpha 127 is masked out and 128 kept; masked pixels get a black colour and mask bit
            // 1, so only the mask decides what is transparent.
            bool clear = qAlpha(pixel) < 128;
            icon->mask.setRawPixel(x, y, clear ? 1 : 0);
            icon->color.setPixel(x, y, clear ? 0 : (pixel & 0xFFFFFF));
        }
    }
    return publishIcon(icon);
}

} // namespace

DWORD_PTR WINAPI SHGetFileInfo(LPCSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize,
                               UINT flags) {
    // The converted path must live as long as `path` points at it, hence function scope.
    char fromList[MAX_PATH] = {};
    // With SHGFI_PIDL `path` holds an item list, turned into a filesystem path before anything
    // else; a list with no path gives 0.
    if ((flags & SHGFI_PIDL) && path) {
        if (!SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(path), fromList)) return 0;
        path = fromList;
        flags &= ~SHGFI_USEFILEATTRIBUTES; // an item list names something that exists
    }
    if (!path || !*path || (info && infoSize < sizeof(SHFILEINFO))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool useAttributes = flags & SHGFI_USEFILEATTRIBUTES;
    Subject subject;
    if (!describe(path, fileAttributes, useAttributes, &subject)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // Without an info structure the call only confirms the subject, returning 1.
    if (!info) return 1;
    // Zeroed so that every field not asked for comes back empty.
    std::memset(info, 0, sizeof *info);
    QMimeType mime = mimeTypeOf(subject, useAttributes);
    if (flags & SHGFI_DISPLAYNAME) platform::copyTextOut(subject.name, info->szDisplayName, sizeof info->szDisplayName);
    if (flags & SHGFI_TYPENAME) platform::copyTextOut(typeName(subject, mime), info->szTypeName, sizeof info->szTypeName);
    // File attributes are always reported as none.
    if (flags & SHGFI_ATTRIBUTES) info->dwAttributes = 0;
    if (flags & SHGFI_ICON) {
        int size = GetSystemMetrics((flags & SHGFI_SMALLICON) ? SM_CXSMICON : SM_CXICON);
        QImage image = themeIcon(mime, subject.kind, size);
        if (image.isNull()) image = drawnIcon(subject.kind, size);
        info->hIcon = iconFromImage(image);
        info->iIcon = static_cast<int>(subject.kind);
        // The text fields stay filled even when the icon fails and 0 is returned.
        if (!info->hIcon) return 0;
    }
    return 1;
}
