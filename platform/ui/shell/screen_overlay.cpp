// The screen DC's overlay window.
#include "ui/shell/screen_overlay.h"

#include "ui/gdi/surface.h"
#include "ui/window/gui_thread.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace platform::shell {
namespace {

class Overlay : public QWidget {
public:
    Overlay()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus) {
        setWindowTitle(QStringLiteral("vek2 screen"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, picture);
    }
};

// Every pixel that is not black, as rows of runs (already in the banded order QRegion wants).
QRegion drawnPixels(const gdi::Surface& screen) {
    std::vector<QRect> runs;
    std::vector<uint32_t> row(static_cast<size_t>(screen.width()));
    for (int y = 0; y < screen.height(); ++y) {
        screen.readRow(y, 0, screen.width(), row.data());
        int x = 0;
        while (x < screen.width()) {
            if ((row[static_cast<size_t>(x)] & 0xFFFFFF) == 0) {
                ++x;
                continue;
            }
            int start = x;
            while (x < screen.width() && (row[static_cast<size_t>(x)] & 0xFFFFFF) != 0)
                ++x;
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    if (!runs.empty()) region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

} // namespace

void showScreenDrawing(const gdi::Surface& screen) {
    if (!ui::onGuiThread() || !ui::toolkitManagesWindows()) return;
    static Overlay* overlay = new Overlay;
    static bool scheduled = false;
    // An outline is erased and drawn again at every step of a drag: the overlay follows once the
    // thread next handles toolkit events, so it is not unmapped and mapped in between.
    if (scheduled) return;
    scheduled = true;
    const gdi::Surface* source = &screen;
    QTimer::singleShot(0, overlay, [source] {
        scheduled = false;
        QRegion drawn = drawnPixels(*source);
        if (drawn.isEmpty()) {
            overlay->hide();
            return;
        }
        overlay->picture = source->toImage();
        overlay->setGeometry(0, 0, source->width(), source->height());
        overlay->setMask(drawn);
        overlay->show();
        overlay->raise();
        overlay->update();
    });
}

} // namespace platform::shell
