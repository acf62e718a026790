// The shell's own X11 connection: reading the window manager's work area, waiting for it to move,
// and marking dock windows with their struts.
#include "ui/shell/x11_desktop.h"

#include "ui/qt_app.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <shellapi.h>

#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::shell {
namespace {

struct Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t workArea = 0;
    xcb_atom_t currentDesktop = 0;
    xcb_atom_t windowType = 0;
    xcb_atom_t typeDock = 0;
    xcb_atom_t typeNormal = 0;
    xcb_atom_t strut = 0;
    xcb_atom_t strutPartial = 0;
    xcb_atom_t wmState = 0;
    xcb_atom_t supportingWm = 0;
};

std::mutex gMutex;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    xcb_atom_t result = reply->atom;
    free(reply);
    return result;
}

// Opened on first use, on the display the toolkit uses; null when that is not X11.
Connection* connection() {
    static Connection* opened = []() -> Connection* {
        ensureQtApplication();
        if (QGuiApplication::platformName() != "xcb") return nullptr;
        int screenNumber = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        if (!c || xcb_connection_has_error(c)) {
            if (c) xcb_disconnect(c);
            return nullptr;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        auto* conn = new Connection;
        conn->xcb = c;
        conn->root = it.data->root;
        conn->workArea = atom(c, "_NET_WORKAREA");
        conn->currentDesktop = atom(c, "_NET_CURRENT_DESKTOP");
        conn->windowType = atom(c, "_NET_WM_WINDOW_TYPE");
        conn->typeDock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
        conn->typeNormal = atom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
        conn->strut = atom(c, "_NET_WM_STRUT");
        conn->strutPartial = atom(c, "_NET_WM_STRUT_PARTIAL");
        conn->wmState = atom(c, "WM_STATE");
        conn->supportingWm = atom(c, "_NET_SUPPORTING_WM_CHECK");
        // Root property changes tell when the window manager has moved the work area.
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, conn->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        return conn;
    }();
    return opened;
}

std::vector<uint32_t> cardinals(Connection* c, xcb_atom_t property) {
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c->xcb, xcb_get_property(c->xcb, 0, c->root, property, XCB_ATOM_CARDINAL, 0, 1024),
        nullptr);
    if (!reply) return values;
    if (reply->format == 32) {
        auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

// Lock held.
std::optional<QRect> readWorkArea(Connection* c) {
    std::vector<uint32_t> area = cardinals(c, c->workArea);
    std::vector<uint32_t> desktop = cardinals(c, c->currentDesktop);
    size_t index = desktop.empty() ? 0 : desktop[0];
    if (area.size() < (index + 1) * 4) index = 0;
    if (area.size() < 4) return std::nullopt;
    const uint32_t* a = &area[index * 4];
    return QRect(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]),
                 static_cast<int>(a[3]));
}

// Lock held. Drops queued events: only the property read after them matters.
void drainEvents(Connection* c) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c->xcb))
        free(event);
}

} // namespace

bool x11Desktop() {
    return connection() != nullptr;
}

std::optional<QRect> x11WorkArea() {
    Connection* c = connection();
    if (!c) return std::nullopt;
    std::lock_guard<std::mutex> lock(gMutex);
    drainEvents(c);
    return readWorkArea(c);
}

std::optional<QRect> x11WaitWorkArea(const std::function<bool(const QRect&)>& done, int ms) {
    Connection* c = connection();
    if (!c) return std::nullopt;
    std::lock_guard<std::mutex> lock(gMutex);
    // Real time on purpose: this waits for another program, not for anything of ours.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        drainEvents(c);
        std::optional<QRect> now = readWorkArea(c);
        if (!now || done(*now)) return now;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return now;
        pollfd fd{xcb_get_file_descriptor(c->xcb), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

void x11FlushToolkit() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) xcb_flush(x11->connection());
}

bool x11WaitManaged(uint32_t window, bool managed, int ms) {
    Connection* c = connection();
    if (!c || !window) return false;
    std::lock_guard<std::mutex> lock(gMutex);
    // Without a window manager nobody will ever manage the window.
    xcb_get_property_reply_t* wm = xcb_get_property_reply(
        c->xcb, xcb_get_property(c->xcb, 0, c->root, c->supportingWm, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    bool haveWm = wm && xcb_get_property_value_length(wm) > 0;
    free(wm);
    if (!haveWm) return !managed;
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c->xcb, window, XCB_CW_EVENT_MASK, &mask);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        drainEvents(c);
        xcb_get_property_reply_t* state = xcb_get_property_reply(
            c->xcb, xcb_get_property(c->xcb, 0, window, c->wmState, c->wmState, 0, 2), nullptr);
        // WM_STATE: 0 withdrawn, 1 normal, 3 iconic; absent once the manager has let go.
        uint32_t value = 0;
        if (state && xcb_get_property_value_length(state) >= 4)
            value = *static_cast<uint32_t*>(xcb_get_property_value(state));
        free(state);
        if ((value != 0) == managed) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{xcb_get_file_descriptor(c->xcb), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

void x11SetDockType(uint32_t window, bool dock) {
    Connection* c = connection();
    if (!c || !window) return;
    std::lock_guard<std::mutex> lock(gMutex);
    xcb_atom_t type = dock ? c->typeDock : c->typeNormal;
    xcb_change_property(c->xcb, XCB_PROP_MODE_REPLACE, window, c->windowType, XCB_ATOM_ATOM, 32, 1,
                        &type);
    // The change must reach the server before the toolkit maps the window on its own connection.
    free(xcb_get_input_focus_reply(c->xcb, xcb_get_input_focus(c->xcb), nullptr));
}

void x11SetStruts(uint32_t window, std::optional<QRect> bar, int edge, QSize screen) {
    Connection* c = connection();
    if (!c || !window) return;
    std::lock_guard<std::mutex> lock(gMutex);
    if (!bar) {
        xcb_delete_property(c->xcb, window, c->strutPartial);
        xcb_delete_property(c->xcb, window, c->strut);
        free(xcb_get_input_focus_reply(c->xcb, xcb_get_input_focus(c->xcb), nullptr));
        return;
    }
    // left, right, top, bottom, then the start and end of each band along its edge.
    uint32_t partial[12] = {};
    const QRect& r = *bar;
    auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v); };
    switch (edge) {
    case ABE_LEFT:
        partial[0] = clamp(r.right() + 1);
        partial[4] = clamp(r.top());
        partial[5] = clamp(r.bottom());
        break;
    case ABE_RIGHT:
        partial[1] = clamp(screen.width() - r.left());
        partial[6] = clamp(r.top());
        partial[7] = clamp(r.bottom());
        break;
    case ABE_TOP:
        partial[2] = clamp(r.bottom() + 1);
        partial[8] = clamp(r.left());
        partial[9] = clamp(r.right());
        break;
    default:
        partial[3] = clamp(screen.height() - r.top());
        partial[10] = clamp(r.left());
        partial[11] = clamp(r.right());
        break;
    }
    xcb_change_property(c->xcb, XCB_PROP_MODE_REPLACE, window, c->strutPartial, XCB_ATOM_CARDINAL,
                        32, 12, partial);
    xcb_change_property(c->xcb, XCB_PROP_MODE_REPLACE, window, c->strut, XCB_ATOM_CARDINAL, 32, 4,
                        partial);
    free(xcb_get_input_focus_reply(c->xcb, xcb_get_input_focus(c->xcb), nullptr));
}

} // namespace platform::shell
