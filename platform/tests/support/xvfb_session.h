// Test helper for tests that need a real X server: an Xvfb of the test's own (bare, or as a
// desktop with a window manager and a notification area), and xdotool scripts run on a helper
// thread while the test's thread pumps its messages. A test that uses Desktop links xcb.
#pragma once

#include <windows.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace xvfbtest {

// Xvfb on a display it picks itself; -displayfd tells us which once it accepts clients.
class XServer {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) return false;
        // The number and its line end may come in separate writes: read the whole line, so the
        // server never writes into a closed pipe (which ends it).
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The process's one bare X server (no window manager), started on first use: the toolkit stays
// connected to the first display it meets. Null when it did not start.
inline XServer* sharedServer() {
    static XServer server;
    static bool started = server.start();
    return started ? &server : nullptr;
}

inline constexpr UINT kScriptDone = WM_APP + 1;

// Runs an xdotool script on a helper thread while this thread pumps messages, until the script
// has ended and `done()` holds, or 20 seconds have passed (-1 then). A modal loop of the code
// under test (a drag, a menu) may swallow the helper's wake-up: a short timer looks again.
template <typename Done> int runScript(const std::string& script, Done done) {
    DWORD gui = GetCurrentThreadId();
    auto finished = std::make_shared<std::atomic<int>>(-1);
    std::thread helper([script, gui, finished] {
        int rc = std::system(script.c_str());
        *finished = rc == -1 ? 127 : rc;
        PostThreadMessage(gui, kScriptDone, static_cast<WPARAM>(rc), 0);
    });
    UINT_PTR giveUp = SetTimer(nullptr, 0, 20000, nullptr);
    UINT_PTR look = SetTimer(nullptr, 0, 50, nullptr);
    int rc = -1;
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        bool threadTimer = msg.message == WM_TIMER && msg.hwnd == nullptr;
        if (threadTimer && msg.wParam == giveUp) break;
        if (!threadTimer) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (*finished != -1 && done()) {
            rc = *finished;
            break;
        }
    }
    KillTimer(nullptr, giveUp);
    KillTimer(nullptr, look);
    helper.join();
    return rc;
}

// Pumps messages until `done` holds, at most `seconds` of real time: for what another program
// (the X server, the window manager, the tray) does on its own time.
inline bool pumpUntil(const std::function<bool()>& done, int seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (done()) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
}

inline bool haveTool(const char* name) {
    std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// A program started on a display, ended (and reaped) with the object.
class Program {
public:
    bool start(const std::string& display, std::vector<std::string> argv) {
        pid_ = fork();
        if (pid_ == 0) {
            // A test that dies (the toolkit ends the process when its display goes) takes its
            // desktop with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("DISPLAY", display.c_str(), 1);
            // No session bus: the desktop under test is this one, not the user's.
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, 1);
                dup2(quiet, 2);
            }
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        return pid_ > 0;
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Whether the program has ended (and is reaped now).
    bool ended() {
        if (pid_ <= 0) return true;
        if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }

private:
    pid_t pid_ = -1;
};

// Xvfb with a window manager that keeps docks' struts out of its work area (openbox publishes
// _NET_WORKAREA) and a notification area (trayer, an X11 system tray at the bottom right).
// Screenshots: ImageMagick's `import -window root FILE.png`.
// start() returns once both have taken their places on the display, so a test may use them at
// once; it also sets DISPLAY and the xcb platform for the test's own windows.
class Desktop {
public:
    static bool toolsPresent() {
        return haveTool("Xvfb") && haveTool("openbox") && haveTool("trayer") &&
               haveTool("xdotool") && haveTool("import");
    }

    bool start() {
        if (!server_.start()) return false;
        // The tray comes once the window manager is up, as in a desktop session: a tray that
        // shows its panel while the window manager is still taking over the screen may never
        // move the panel to its place.
        if (!windowManager_.start(server_.display(), {"openbox", "--sm-disable"})) return false;
        if (!waitReady(false)) return told("the window manager did not come up");
        if (!startTray()) return false;
        if (!waitReady(true)) return told("the tray did not take its place");
        setenv("DISPLAY", server_.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        return true;
    }
    const std::string& display() const { return server_.display(); }

    // The window manager's work area of the first desktop as left, top, right, bottom; all zero
    // when it publishes none.
    RECT workArea() const {
        RECT area{};
        withConnection([&](xcb_connection_t* c, xcb_window_t root) {
            std::vector<uint32_t> v = cardinals(c, root, "_NET_WORKAREA");
            if (v.size() >= 4)
                area = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]),
                            static_cast<LONG>(v[0] + v[2]), static_cast<LONG>(v[1] + v[3])};
        });
        return area;
    }

    // The colour (0xRRGGBB) the screen shows at a point, as a screenshot would see it.
    uint32_t screenPixel(int x, int y) const {
        uint32_t rgb = 0;
        withConnection([&](xcb_connection_t* c, xcb_window_t root) {
            xcb_get_image_reply_t* r = xcb_get_image_reply(
                c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x),
                              static_cast<int16_t>(y), 1, 1, ~0u),
                nullptr);
            if (r && xcb_get_image_data_length(r) >= 4) {
                // Xvfb's 24-bit screen keeps pixels as little-endian 32-bit xRGB words.
                const uint8_t* p = xcb_get_image_data(r);
                rgb = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                      (static_cast<uint32_t>(p[2]) << 16);
            }
            free(r);
        });
        return rgb;
    }

    // This program's icons (WM_CLASS "vek2") that the tray has taken in and shows where they stay:
    // each one's X window and the screen point at its middle. The tray takes a new icon in before
    // it has made room for it (the icon then reaches past the tray's window, or off the screen),
    // and an icon just removed may linger a moment or a new one show where an old one was: such
    // icons are left out or told apart by their windows.
    struct TrayIcon {
        uint32_t window;
        POINT middle;
    };
    std::vector<TrayIcon> trayIcons() const {
        std::vector<TrayIcon> found;
        withConnection([&](xcb_connection_t* c, xcb_window_t root) {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            RECT whole{0, 0, screen->width_in_pixels, screen->height_in_pixels};
            findIcons(c, root, root, RECT{}, false, whole, found);
        });
        return found;
    }

private:
    static std::string instanceName(xcb_connection_t* c, xcb_window_t w) {
        std::string name;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        if (r && xcb_get_property_value_length(r) > 0)
            name.assign(static_cast<const char*>(xcb_get_property_value(r)),
                        strnlen(static_cast<const char*>(xcb_get_property_value(r)),
                                static_cast<size_t>(xcb_get_property_value_length(r))));
        free(r);
        return name;
    }

    static bool viewable(xcb_connection_t* c, xcb_window_t w) {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        bool shown = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        free(r);
        return shown;
    }

    // A window's place on the screen; empty when it is gone.
    static RECT screenRect(xcb_connection_t* c, xcb_window_t root, xcb_window_t w) {
        RECT rect{};
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (at && size)
            rect = RECT{at->dst_x, at->dst_y, at->dst_x + size->width, at->dst_y + size->height};
        free(at);
        free(size);
        return rect;
    }

    static bool inside(const RECT& inner, const RECT& outer) {
        return inner.left < inner.right && inner.top < inner.bottom && inner.left >= outer.left &&
               inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
    }

    // Depth-first through the tree; trayer keeps its icons inside its window named "panel", a
    // window of the root (`top` is where that window stands).
    static void findIcons(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, RECT top,
                          bool inTray, const RECT& screen, std::vector<TrayIcon>& found) {
        std::string name = instanceName(c, w);
        inTray = inTray || name == "panel";
        if (inTray && name == "vek2") {
            RECT icon = screenRect(c, root, w);
            if (viewable(c, w) && inside(icon, top) && inside(icon, screen))
                found.push_back(TrayIcon{w, POINT{(icon.left + icon.right) / 2,
                                                  (icon.top + icon.bottom) / 2}});
            return;
        }
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree) return;
        xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            findIcons(c, root, children[i], w == root ? screenRect(c, root, children[i]) : top,
                      inTray, screen, found);
        free(tree);
    }

    template <typename Use> void withConnection(Use use) const {
        xcb_connection_t* c = xcb_connect(server_.display().c_str(), nullptr);
        if (!xcb_connection_has_error(c))
            use(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
        xcb_disconnect(c);
    }

    static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    static std::vector<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t root,
                                           const char* name) {
        std::vector<uint32_t> values;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom(c, name), XCB_ATOM_ANY, 0, 64), nullptr);
        if (r && r->format == 32) {
            auto* data = static_cast<uint32_t*>(xcb_get_property_value(r));
            values.assign(data, data + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        return values;
    }

    // Says on standard error why the desktop cannot be used, beside the test's skip.
    bool told(const char* why) const {
        fprintf(stderr, "Xvfb desktop %s: %s\n", server_.display().c_str(), why);
        std::string tree = "DISPLAY=" + server_.display() + " xwininfo -root -tree >&2";
        if (std::system(tree.c_str()) != 0) fprintf(stderr, "(no window tree)\n");
        return false;
    }

    bool startTray() {
        return tray_.start(server_.display(),
                           {"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                            "request", "--height", "24", "--SetDockType", "true",
                            "--SetPartialStrut", "false", "--expand", "false"});
    }

    // Whether the tray's panel stands where it stays: shown, in the bottom right corner of the
    // screen. Before that the tray has its selection but is still setting itself up, and an icon
    // that docks then may stay in a panel of one pixel at the top left for good.
    static bool panelPlaced(xcb_connection_t* c, xcb_window_t root, xcb_window_t w,
                            const RECT& screen) {
        if (instanceName(c, w) == "panel") {
            RECT at = screenRect(c, root, w);
            return viewable(c, w) && at.right == screen.right && at.bottom == screen.bottom;
        }
        bool placed = false;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree) return false;
        xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !placed; ++i)
            placed = panelPlaced(c, root, children[i], screen);
        free(tree);
        return placed;
    }

    // The window manager announces itself with _NET_SUPPORTING_WM_CHECK and its work area; the
    // tray (with `withTray`) owns the _NET_SYSTEM_TRAY_S0 selection and places its panel. Root
    // property changes, the tray's MANAGER message and windows coming and moving wake the wait;
    // the panel's moves inside the window manager's frame do not, so it looks every 50 ms too.
    // A tray that ends while it starts (seen on a busy machine) is started again.
    bool waitReady(bool withTray) {
        bool ready = false;
        int trayStarts = 1;
        withConnection([&](xcb_connection_t* c, xcb_window_t root) {
            uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
            xcb_atom_t tray = atom(c, "_NET_SYSTEM_TRAY_S0");
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            RECT whole{0, 0, screen->width_in_pixels, screen->height_in_pixels};
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (;;) {
                while (xcb_generic_event_t* e = xcb_poll_for_event(c))
                    free(e);
                xcb_get_selection_owner_reply_t* owner =
                    xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, tray), nullptr);
                bool trayUp = owner && owner->owner != XCB_WINDOW_NONE;
                free(owner);
                bool wmUp = !cardinals(c, root, "_NET_SUPPORTING_WM_CHECK").empty() &&
                            cardinals(c, root, "_NET_WORKAREA").size() >= 4;
                if (wmUp && (!withTray || (trayUp && panelPlaced(c, root, root, whole)))) {
                    ready = true;
                    return;
                }
                if (withTray && tray_.ended()) {
                    fprintf(stderr, "Xvfb desktop %s: the tray ended at its start\n",
                            server_.display().c_str());
                    if (trayStarts++ > 3 || !startTray()) return;
                }
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0 || xcb_connection_has_error(c)) return;
                pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
                poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
            }
        });
        return ready;
    }

    XServer server_;
    Program windowManager_;
    Program tray_;
};

// Puts the pointer on this program's one tray icon and returns where, once the icon has reported
// the pointer to its owner (`heardMove`: the owner's tray callback came with WM_MOUSEMOVE). Only
// then does a click there reach the icon: a new icon shows inside the tray before the tray has
// finished laying it out, the tray may move it once more as its panel grows, and an icon removed
// a moment ago may linger where the new one comes. So the pointer follows the icon (its window
// and place), and `forget` drops what the owner heard before the icon moved. The toolkit drops a
// move to the point where it last saw the pointer (its entering counts), and sees nothing of an
// icon it has not taken as shown yet: until the icon reports, the pointer moves again now and then
// between two points of it. Nothing after 20 seconds.
inline std::optional<POINT> pointAtTrayIcon(const Desktop& desktop,
                                            const std::function<bool()>& heardMove,
                                            const std::function<void()>& forget) {
    Desktop::TrayIcon seen{0, POINT{-1, -1}};
    POINT at{-1, -1};
    int moves = 0;
    auto lastMove = std::chrono::steady_clock::now();
    bool over = false;
    bool ok = pumpUntil(
        [&] {
            std::vector<Desktop::TrayIcon> icons = desktop.trayIcons();
            if (icons.size() != 1) return false;
            const Desktop::TrayIcon& icon = icons[0];
            bool moved = icon.window != seen.window || icon.middle.x != seen.middle.x ||
                         icon.middle.y != seen.middle.y;
            if (moved) {
                seen = icon;
                forget();
            } else if ((over = heardMove())) {
                return true;
            }
            auto now = std::chrono::steady_clock::now();
            if (moved || now - lastMove > std::chrono::milliseconds(250)) {
                at = POINT{icon.middle.x - (moves++ % 2 == 0 ? 3 : 0), icon.middle.y};
                std::string move =
                    "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y);
                if (std::system(move.c_str()) != 0) return true; // ends the wait: nothing heard
                lastMove = now;
            }
            return false;
        },
        20);
    if (!ok || !over) return std::nullopt;
    return at;
}

// The process's one desktop, started on first use: the toolkit connects to one display per
// process, so every test of a program shares it. Null when it can't run here.
inline Desktop* sharedDesktop() {
    static Desktop* desktop = []() -> Desktop* {
        if (!Desktop::toolsPresent()) return nullptr;
        static Desktop started;
        return started.start() ? &started : nullptr;
    }();
    return desktop;
}

} // namespace xvfbtest
