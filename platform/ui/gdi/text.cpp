// TextOut, ExtTextOut, DrawText and text extents.
#include "ui/gdi/text.h"

#include "base/text_out.h"
#include "ui/gdi/raster.h"
#include "ui/gdi/region.h"

#include <winbase.h>

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace platform::gdi {

Font& currentFont(DeviceContext& dc) {
    return dc.state.font != nullptr ? *dc.state.font : *systemFont();
}

void drawTextRun(DeviceContext& dc, int x, int y, const QString& text,
                 const std::optional<QRect>& clip, int underlineIndex, const int* advances) {
    if (text.isEmpty() || dc.target == nullptr) {
        return;
    }
    Font& font = currentFont(dc);
    const QFont& qfont = font.resolved();
    FontMetrics m = metricsOf(font);
    QFontMetrics qm(qfont);
    int64_t width = 0;
    if (advances != nullptr) {
        for (int i = 0; i < text.size(); ++i) {
            width += advances[i];
        }
    } else {
        width = qm.horizontalAdvance(text);
    }
    // Italic and some glyphs reach beyond their advance; leave room on both sides.
    const int pad = m.ascent + m.descent;
    // Only the part of the run the DC can show is rendered, however long the text.
    const int64_t left = int64_t{x} - pad;
    QRect shown = dc.surfaceClip().boundingRect().translated(-dc.origin);
    if (clip) {
        shown &= *clip;
    }
    const int64_t from = std::max<int64_t>(left, shown.left());
    const int64_t to = std::min<int64_t>(left + width + 2 * pad, int64_t{shown.right()} + 1);
    shown = QRect(static_cast<int>(std::min(from, to)), y,
                  static_cast<int>(std::max<int64_t>(to - from, 0)), m.ascent + m.descent) &
            shown;
    if (shown.isEmpty()) {
        return;
    }
    QImage mask(shown.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        // Painter coordinates are the run's own: its cell starts at (pad, 0).
        painter.translate(static_cast<qreal>(left - shown.left()), y - shown.top());
        painter.setFont(qfont);
        painter.setPen(Qt::white);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        if (advances != nullptr) {
            const int64_t firstVisible = shown.left() - left - pad;
            const int64_t lastVisible = shown.right() + 1 - left + pad;
            int64_t pos = pad;
            for (int i = 0; i < text.size(); ++i) {
                if (pos + advances[i] + pad >= firstVisible && pos <= lastVisible) {
                    painter.drawText(static_cast<int>(pos), m.ascent, QString(text[i]));
                }
                pos += advances[i];
            }
        } else {
            painter.drawText(pad, m.ascent, text);
        }
        if (underlineIndex >= 0 && underlineIndex < text.size()) {
            int start = qm.horizontalAdvance(text.left(underlineIndex));
            int end = start + qm.horizontalAdvance(text[underlineIndex]);
            int line = std::min(m.ascent + 1, m.ascent + m.descent - 1);
            painter.fillRect(QRect(pad + start, line, end - start, 1), Qt::white);
        }
    }
    QRect area = toTarget(dc, shown);
    Mask drawMask{&mask, area.topLeft()};
    Pattern ink = solidPattern(dc, dc.rgb(dc.state.textColor));
    rasterOp(dc, area, 0xF0, &ink, nullptr, &drawMask);
}

} // namespace platform::gdi

using namespace platform::gdi;

namespace {

// TextOut has no tab stops and no line breaks: such characters take the room of a space.
QString singleLine(QString text) {
    for (QChar& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

QRect cellRect(DeviceContext& dc, int x, int y, int width) {
    FontMetrics m = metricsOf(currentFont(dc));
    return QRect(x, y, width, m.ascent + m.descent);
}

void fillOpaque(DeviceContext& dc, const QRect& r) {
    Pattern back = solidPattern(dc, dc.rgb(dc.state.bkColor));
    rasterOp(dc, toTarget(dc, r), 0xF0, &back, nullptr, nullptr);
}

// Moves the reference point to the cell's top-left corner, as SetTextAlign asks.
QPoint alignedOrigin(DeviceContext& dc, int x, int y, int width) {
    UINT align = dc.state.textAlign;
    FontMetrics m = metricsOf(currentFont(dc));
    if ((align & TA_CENTER) == TA_CENTER) {
        x -= width / 2;
    } else if (align & TA_RIGHT) {
        x -= width;
    }
    if ((align & TA_BASELINE) == TA_BASELINE) {
        y -= m.ascent;
    } else if (align & TA_BOTTOM) {
        y -= m.ascent + m.descent;
    }
    return QPoint(x, y);
}

} // namespace

BOOL WINAPI GetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr || tm == nullptr) {
        return FALSE;
    }
    Font& font = currentFont(*dc);
    FontMetrics m = metricsOf(font);
    const LOGFONT& lf = font.logFont;
    std::memset(tm, 0, sizeof(*tm));
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmHeight = m.ascent + m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.averageWidth;
    tm->tmMaxCharWidth = m.maxWidth;
    tm->tmWeight = lf.lfWeight <= 0 ? FW_NORMAL : lf.lfWeight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = lf.lfItalic ? 0xFF : 0;
    tm->tmUnderlined = lf.lfUnderline ? 0xFF : 0;
    tm->tmStruckOut = lf.lfStrikeOut ? 0xFF : 0;
    bool fixed = QFontInfo(font.resolved()).fixedPitch();
    // Windows sets this bit for variable-pitch fonts.
    tm->tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE |
                                             (lf.lfPitchAndFamily & 0xF0));
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr || size == nullptr || length < 0 || (text == nullptr && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Font& font = currentFont(*dc);
    FontMetrics m = metricsOf(font);
    size->cx = length == 0 ? 0 : textWidth(font, singleLine(fromAnsi(text, length)));
    size->cy = m.ascent + m.descent;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    return GetTextExtentPoint32(hdc, text, length, size);
}

int WINAPI GetTextFace(HDC hdc, int bufferSize, LPSTR faceName) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr) {
        return 0;
    }
    const char* face = currentFont(*dc).logFont.lfFaceName;
    if (faceName == nullptr) {
        return static_cast<int>(std::strlen(face)) + 1;
    }
    return static_cast<int>(platform::copyTextOut(face, faceName, bufferSize));
}

BOOL WINAPI ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                       UINT length, const INT* dx) {
    Guard guard(lock());
    DeviceContext* dc = dcFrom(hdc);
    if (dc == nullptr || (text == nullptr && length > 0)) {
        return FALSE;
    }
    QString run = singleLine(fromAnsi(text, static_cast<int>(length)));
    Font& font = currentFont(*dc);
    int width = 0;
    if (dx != nullptr) {
        int64_t sum = 0;
        for (UINT i = 0; i < length; ++i) {
            sum += dx[i];
        }
        // Absurd advances must not wrap around into a plausible width.
        width = static_cast<int>(std::clamp<int64_t>(sum, INT_MIN / 2, INT_MAX / 2));
    } else {
        width = textWidth(font, run);
    }
    bool updateCp = (dc->state.textAlign & TA_UPDATECP) != 0;
    if (updateCp) {
        x = dc->state.position.x;
        y = dc->state.position.y;
    }
    QPoint origin = alignedOrigin(*dc, x, y, width);
    std::optional<QRect> clip;
    if (rect != nullptr && (options & ETO_CLIPPED)) {
        clip = qrect(*rect);
    }
    if (rect != nullptr && (options & ETO_OPAQUE)) {
        fillOpaque(*dc, qrect(*rect));
    } else if (dc->state.bkMode == OPAQUE && !run.isEmpty()) {
        QRect cell = cellRect(*dc, origin.x(), origin.y(), width);
        fillOpaque(*dc, clip ? cell & *clip : cell);
    }
    drawTextRun(*dc, origin.x(), origin.y(), run, clip, -1, dx);
    if (updateCp) {
        dc->state.position.x += width;
    }
    return TRUE;
}

BOOL WINAPI TextOut(HDC hdc, int x, int y, LPCSTR text, int length) {
    if (length < 0) {
        return FALSE;
    }
    return ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}
