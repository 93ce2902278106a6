// Test windows share one X server with the windows of tests running side by
// side, all placed at the screen's corner. Redirected (Composite), a window
// keeps its whole content off screen: no other window covers what XGetImage
// reads, and none exposes it when it goes away, so the only X events a test
// window gets are those its own test caused.
#pragma once

#include <windows.h>

#include <X11/extensions/Xcomposite.h>

#include "internal.h"
#include "x11_platform.h"

inline void keepOffScreen(HWND window)
{
    Display* display = winport::existingConnection()->display;
    XCompositeRedirectWindow(display, winport::findWindow(window)->backend->xWindow, CompositeRedirectAutomatic);
    XSync(display, False);
}
