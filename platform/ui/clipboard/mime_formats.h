// How clipboard formats travel between programs on the desktop, for the clipboard and for drag and
// drop alike: text as text/plain (UTF-8), "Rich Text Format" as text/rtf, a file list as
// text/uri-list, bitmaps as images, and every other registered format under its own name, as the
// toolkit names Windows formats (application/x-qt-windows-mime;value="Name").
#pragma once

#include <windef.h>

#include <QMimeData>

#include <functional>
#include <string>
#include <vector>

namespace platform::clipboard {

// The formats an offer from the desktop holds, ours first, then rich text, files, text, images.
std::vector<UINT> formatsOfMime(const QMimeData& mime);
// A format's data out of such an offer, as a new handle (a bitmap for CF_BITMAP, else a global
// block); null when the offer does not hold it.
HANDLE handleFromMime(const QMimeData& mime, UINT format);

// Offers formats to the desktop; their bytes (a global block's, a DIB for bitmaps) come from
// `source` when a reader asks.
class FormatMime : public QMimeData {
public:
    using Source = std::function<bool(UINT format, std::string& bytes)>;
    FormatMime(std::vector<UINT> formats, Source source);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    UINT formatFor(const QString& mimeType) const;

    std::vector<UINT> formats_;
    Source source_;
};

} // namespace platform::clipboard
