// SDL wakes a window that waits for events by sending it an event over a
// second connection to the X server, whenever an event arrives during the
// wait (every key press). When that key ends the program (Esc at the end,
// Ctrl+Break, closing the window), the window is destroyed at once over
// the first connection, and on a loaded machine the server may handle the
// destruction before the wake-up. It then answers the wake-up with
// BadWindow, read when SDL closes that connection, and Xlib's default
// handler prints "X Error of failed request" and ends the process with
// exit code 1 instead of the program's own. Only that error is dropped
// here; every other one goes to the handler that was there before.
//
// The handler is installed before SDL starts its video: SDL puts its own
// in front while it runs and, when it quits, puts back the one it found.
#include "machine/frontends/x11_errors.h"

#if __has_include(<X11/Xlib.h>) && __has_include(<X11/Xproto.h>)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#define SIM_HAVE_XLIB 1
#endif

namespace machine::detail {

#ifdef SIM_HAVE_XLIB

namespace {

XErrorHandler g_previousHandler = nullptr;

int dropWakeUpsOfClosedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_previousHandler ? g_previousHandler(display, error) : 0;
}

}  // namespace

void ignoreWakeUpsOfClosedWindows() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The library SDL uses for X11 (linked or loaded by SDL; loading it here
  // is the same library). Without it there is no X11 and nothing to do.
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY);
  if (!xlib) return;
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  const auto setErrorHandler = reinterpret_cast<SetErrorHandler>(::dlsym(xlib, "XSetErrorHandler"));
  if (setErrorHandler) g_previousHandler = setErrorHandler(dropWakeUpsOfClosedWindows);
  // The library stays loaded: it holds the handler.
}

#else

void ignoreWakeUpsOfClosedWindows() {}

#endif

}  // namespace machine::detail
