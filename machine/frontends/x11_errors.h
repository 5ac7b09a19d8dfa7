// The window front end on X11: errors of the X server that must not end
// the program (see x11_errors.cpp).
#pragma once

namespace machine::detail {

// Installs, once per process and before SDL opens the display, an X error
// handler that drops the BadWindow answer to a wake-up that reached a
// window already closed, and passes every other error on. Does nothing
// where there is no Xlib.
void ignoreWakeUpsOfClosedWindows();

}  // namespace machine::detail
