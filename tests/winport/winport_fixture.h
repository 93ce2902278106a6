// The fixture of the layer's tests on a window system (winport_test): a
// window class whose procedure records what it receives, windows of it, and
// waits for the window system's answers.
#pragma once

// GoogleTest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "process.h"
#include "test_window.h"

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace talo::test {

// How long a test waits for the server or the test client before it fails.
constexpr auto waitLimit = std::chrono::seconds(hangLimitSeconds);

// Polls ready() until it holds, failing after waitLimit with what it waited for.
::testing::AssertionResult waitFor(const std::string& what, const std::function<bool()>& ready);

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every case starts with no window, only the fixture's class and an empty
// queue, whatever the cases before it made or left behind.
class Winport : public ::testing::Test {
protected:
    static constexpr const wchar_t* className = L"winport test";

    Winport();
    ~Winport() override;
    void SetUp() override;
    void TearDown() override;

    // The procedure of the fixture's class: records into the running case.
    static LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::vector<UINT> messagesSince(std::size_t first) const;
    const Received* lastOf(UINT message) const;

    // A class of this stock brush (-1: none), unregistered after the case;
    // default processing alone serves it unless a procedure is given.
    ATOM registerClass(const wchar_t* name, int stockBrush, WNDPROC procedure = DefWindowProcW,
                            UINT style = 0);
    // A small popup window of a class registerClass made.
    HWND createPlain(const wchar_t* name);

    // The title names the process, so parallel tests never find each other's windows.
    static std::wstring title();

    // Off screen unless a test needs what the screen does: expose a window
    // that is mapped again.
    enum class Placement { OffScreen, OnScreen };

    static HWND create(LPVOID param = nullptr, Placement placement = Placement::OffScreen);
    static HWND createShown(Placement placement = Placement::OffScreen);

    // A window of a class of its own that records as the fixture's class
    // does, titled as create() titles them, shown off screen, with the
    // shell's pixel format and a context current.
    static GlWindow createGl();

    // Lets the server's answers to everything asked so far arrive and be handled.
    static void settle();
    static void pump();

    // Pumps until one of the messages received from index `from` on, those
    // before the call included, satisfies done(): the server's answers to one
    // request come in one batch, so the message waited for may be in the
    // batch an earlier wait handled.
    ::testing::AssertionResult pumpUntil(const std::string& what, std::size_t from,
                                         const std::function<bool(const Received&)>& done);

    // The X window of the window titled title(), from the X test client.
    static std::string xId();

    // What the fixture's windows received, in order.
    std::vector<Received> received;

    // A message whose answer a test decides, instead of the default processing.
    UINT refusedMessage = WM_NULL;
    LRESULT refusal = 0;

    // Read during the call: the CREATESTRUCTW and WINDOWPOS that lParam points
    // to live only inside the call that sends them.
    LPVOID creationParameter = nullptr;
    WINDOWPOS lastPosition = {};

private:
    // The case running, whose windows recordingProc records for.
    static Winport* running;

    // Every window the case made, destroyed after it if the case did not.
    std::vector<HWND> windowsMade;
    std::vector<std::wstring> classesMade;
};

}  // namespace talo::test
