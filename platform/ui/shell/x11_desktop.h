// What the shell parts of the layer need from an X11 desktop, on a connection of their own so
// that they can wait for the window manager's answers without touching the toolkit's queue: the
// work area the window manager publishes, dock windows with struts, and the notification area's
// presence. Every call is safe from any thread; without an X server they report "no desktop".
#pragma once

#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform::shell {

// True when the toolkit draws on an X server that this connection reaches.
bool x11Desktop();

// The window manager's _NET_WORKAREA for the current desktop; none without a window manager that
// publishes one.
std::optional<QRect> x11WorkArea();

// Waits (at most `ms` milliseconds of real time) until the window manager's work area satisfies
// `done`; returns the last one read (none without a window manager's work area).
std::optional<QRect> x11WaitWorkArea(const std::function<bool(const QRect&)>& done, int ms);

// Marks a top-level window as a dock (or a normal window again). Must be done while it is unmapped.
void x11SetDockType(uint32_t window, bool dock);

// Sends what the toolkit has queued for the X server now.
void x11FlushToolkit();

// Waits (at most `ms` milliseconds of real time) until the window manager manages the window
// (WM_STATE normal or iconic) or, with `managed` false, has let it go; true when it did in time.
// Without a window manager (nobody sets WM_STATE) it returns false at once for `managed`.
bool x11WaitManaged(uint32_t window, bool managed, int ms);

// Reserves `bar` (screen coordinates) on `edge` (an ABE_ value) of a screen of that size, or with
// no bar removes the reservation.
void x11SetStruts(uint32_t window, std::optional<QRect> bar, int edge, QSize screen);

} // namespace platform::shell
