/*
 * Runs the tests' windows and records what they are sent. The constructor publishes the fixture
 * through a static pointer, SetUp registers the class, and from then on recordingProc appends each
 * message to received, whether it was sent directly or dispatched by pump(). Tests note
 * received.size(), act, then read or wait from that index. TearDown works in reverse: windows,
 * leftover messages, classes.
 */
#include "winport_fixture.h"

#include "shell_request.h"
#include "window_size.h"
#include "window_system_driver.h"
#include "winport_testing.h"
#include "xwin_client.h"

#include <unistd.h>

#include <thread>

namespace talo::test {

::testing::AssertionResult waitFor(const std::string& what, const std::function<bool()>& ready)
{
    const auto end = std::chrono::steady_clock::now() + waitLimit;
    while (!ready()) {
        // Checked only after ready() said no, so a condition that already holds passes without
        // sleeping, and ready() runs at least once.
        if (std::chrono::steady_clock::now() >= end)
            return ::testing::AssertionFailure() << "no " << what << " within " << waitLimit.count() << " s";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ::testing::AssertionSuccess();
}

// A window procedure gets no object pointer, so it finds the fixture here. One pointer is enough
// because GoogleTest runs a program's cases one after another.
Winport* Winport::running = nullptr;

Winport::Winport() { running = this; }

// Runs after TearDown, so messages sent while windows are being destroyed still have a fixture to
// land in.
Winport::~Winport() { running = nullptr; }

void Winport::SetUp()
{
    if (const char* why = windowSystem().unavailable())
        FAIL() << why;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = recordingProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className;
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    classesMade.push_back(className);
}

void Winport::TearDown()
{
    // Those destroyed already fail quietly.
    for (HWND window : windowsMade)
        DestroyWindow(window);
    // Must sit between the two loops: a class with live windows cannot be unregistered, and
    // leftover messages would reach the next case.
    settle();
    // A class a case unregistered itself is gone already.
    for (const std::wstring& name : classesMade)
        UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr));
}

LRESULT CALLBACK Winport::recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Winport& test = *running;
    test.received.push_back({window, message, wParam, lParam});
    // Noted at the first chance, so windows a test creates directly are cleaned up too, even when
    // creation is then refused.
    if (message == WM_NCCREATE)
        test.windowsMade.push_back(window);
    if (message == WM_CREATE)
        test.creationParameter = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams;
    if (message == WM_WINDOWPOSCHANGED)
        test.lastPosition = *reinterpret_cast<const WINDOWPOS*>(lParam);
    // Comes after the recording, so a refused message still shows up in received.
    if (message == test.refusedMessage)
        return test.refusal;
    return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<UINT> Winport::messagesSince(std::size_t first) const
{
    std::vector<UINT> messages;
    for (std::size_t i = first; i < received.size(); ++i)
        messages.push_back(received[i].message);
    return messages;
}

// The pointer goes into received and is invalid once another message is recorded; read it before
// pumping or sending again.
const Received* Winport::lastOf(UINT message) const
{
    for (auto it = received.rbegin(); it != received.rend(); ++it)
        if (it->message == message)
            return &*it;
    return nullptr;
}

ATOM Winport::registerClass(const wchar_t* name, int stockBrush, WNDPROC procedure, UINT style)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    // Negative means no brush because 0 is itself a stock object, WHITE_BRUSH.
    windowClass.hbrBackground = stockBrush < 0 ? nullptr : static_cast<HBRUSH>(GetStockObject(stockBrush));
    classesMade.push_back(name);
    return RegisterClassExW(&windowClass);
}

HWND Winport::createPlain(const wchar_t* name)
{
    HWND window = CreateWindowExW(0, name, name, WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    // Needed because the class may use DefWindowProcW, which records nothing. With recordingProc
    // the handle is listed twice, and the second DestroyWindow merely fails.
    windowsMade.push_back(window);
    return window;
}

std::wstring Winport::title() { return L"winport test " + std::to_wstring(getpid()); }

HWND Winport::create(LPVOID param, Placement placement)
{
    HWND window = CreateWindowExW(0, className, title().c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  windowWidth, windowHeight, nullptr, nullptr, GetModuleHandleW(nullptr), param);
    if (window && placement == Placement::OffScreen)
        keepOffScreen(window);
    return window;
}

HWND Winport::createShown(Placement placement)
{
    HWND window = create(nullptr, placement);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    settle();
    return window;
}

GlWindow Winport::createGl()
{
    return GlWindow(title().c_str(), shellRequest(), GlWindow::Showing::OffScreen, recordingProc,
                    static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void Winport::settle()
{
    windowSystem().settle();
    pump();
}

void Winport::pump()
{
    MSG msg;
    // Ends only when the queue is empty. WM_PAINT returns until the window is validated, so a test
    // that refuses WM_PAINT without validating would loop here forever.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

::testing::AssertionResult Winport::pumpUntil(const std::string& what, std::size_t from,
                                              const std::function<bool(const Received&)>& done)
{
    // The lambda advances from across polls, so no message is tested twice: with from 3 and five
    // messages it tests 3 and 4, and the next poll starts at 5.
    return waitFor(what, [&] {
        pump();
        for (; from < received.size(); ++from)
            if (done(received[from]))
                return true;
        return false;
    });
}

std::string Winport::xId()
{
    const std::wstring wide = title();
    // Narrowing character by character works because the title is plain ASCII, such as "winport
    // test 4321".
    return xwin({"find", "--title", std::string(wide.begin(), wide.end()), "--pid", std::to_string(getpid()),
                 "--timeout", std::to_string(hangLimitSeconds)});
}

}  // namespace talo::test
