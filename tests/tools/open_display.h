// XOpenDisplay for the X test client and its test, tried again when the
// server resets the connection while setting it up, as Xvfb now and then does
// with many clients connecting and leaving at once (tests side by side); the
// layer does the same for its own connection (winport/src/x11_connection.cpp).
#pragma once

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace talo::test {

inline Display* openDisplay() {
  constexpr int tries = 5;
  for (int attempt = 1;; ++attempt) {
    errno = 0;
    Display* display = XOpenDisplay(nullptr);
    if (display || errno != ECONNRESET || attempt == tries) return display;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace talo::test
