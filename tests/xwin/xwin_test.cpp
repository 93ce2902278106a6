// The X test client against plain Xlib windows that the test makes itself.
#include "process.h"
#include "talo_image.h"
#include "temp_files.h"
#include "tool_failure.h"
#include "xwin_client.h"

#include <gtest/gtest.h>
#include <unistd.h>
// After GoogleTest: Xlib defines macros such as None and Bool that its headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using talo::test::expectToolFailure;
using talo::test::Finished;
using talo::test::Process;
using talo::test::tempPath;
using talo::test::xwinCommand;

Finished runXwin(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
{
    return talo::test::runToEnd(xwinCommand(arguments), environment);
}

std::string hexId(Window window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

// A title no other test process can have.
std::string uniqueTitle(const std::string& base) { return base + " " + std::to_string(getpid()); }

class Xwin : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "these tests need an X server in DISPLAY";
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    struct WindowOptions {
        std::string title;
        bool netWmNameOnly = false;  // title in _NET_WM_NAME alone, not WM_NAME
        bool takesDelete = true;
        unsigned long pixel = 0;
        int x = 0;
        int y = 0;
    };

    Window makeWindow(const WindowOptions& options)
    {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), options.x, options.y, 200, 150,
                                                  0, 0, options.pixel);
        XSelectInput(display, window, StructureNotifyMask | ExposureMask);
        if (options.netWmNameOnly)
            XChangeProperty(display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(options.title.data()),
                            static_cast<int>(options.title.size()));
        else
            XStoreName(display, window, options.title.c_str());
        const long pid = getpid();
        XChangeProperty(display, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        char instance[] = "xwin_test.exe", windowClass[] = "XwinTest";
        XClassHint hint{instance, windowClass};
        XSetClassHint(display, window, &hint);
        Atom deleteWindow = atom("WM_DELETE_WINDOW");
        if (options.takesDelete)
            XSetWMProtocols(display, window, &deleteWindow, 1);
        XSync(display, False);
        return window;
    }

    // Maps the window; once the server has handled the map it is viewable and
    // has painted its background wherever it shows. Off the screen or under
    // other tests' windows it shows nowhere, so no Expose is certain to come.
    void map(Window window)
    {
        XMapWindow(display, window);
        XSync(display, False);
        XEvent event;
        ASSERT_TRUE(XCheckTypedWindowEvent(display, window, MapNotify, &event)) << "no MapNotify after the sync";
    }

    std::vector<unsigned long> property32(Window window, Atom name, Atom type)
    {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        if (XGetWindowProperty(display, window, name, 0, 64, False, type, &actualType, &actualFormat, &count,
                               &remaining, &data) == Success &&
            actualFormat == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        if (data)
            XFree(data);
        return items;
    }

    // _NET_WM_STATE is a set: compare it in sorted order.
    std::vector<unsigned long> netWmState(Window window)
    {
        std::vector<unsigned long> atoms = property32(window, atom("_NET_WM_STATE"), XA_ATOM);
        std::sort(atoms.begin(), atoms.end());
        return atoms;
    }

    int mapState(Window window)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        return attributes.map_state;
    }

    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    Display* display = nullptr;
};

TEST_F(Xwin, FindMatchesEitherTitlePropertyThePidAndTheProgram)
{
    struct Case {
        const char* name;
        std::string title;
        bool netWmNameOnly;
    };
    const Case cases[] = {
        {"WM_NAME", uniqueTitle("xwin find"), false},
        {"_NET_WM_NAME in UTF-8", uniqueTitle("xwin fïnd ✓"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Window window = makeWindow({c.title, c.netWmNameOnly});
        const Finished found = runXwin(
            {"find", "--title", c.title, "--pid", std::to_string(getpid()), "--class", "xwin_test.exe"});
        EXPECT_EQ(found.status, 0) << found.errors;
        EXPECT_EQ(found.output, hexId(window) + "\n");
        XDestroyWindow(display, window);
    }
}

TEST_F(Xwin, FindFailsWhenNothingMatchesInTime)
{
    const std::string title = uniqueTitle("xwin find fails");
    const Window window = makeWindow({title});
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"other pid", {"--title", title, "--pid", std::to_string(getpid() + 1)}},
        {"other program", {"--title", title, "--class", "other.exe"}},
        {"the class, not the instance", {"--title", title, "--class", "XwinTest"}},
        {"title prefix", {"--title", title.substr(0, title.size() - 1)}},
        {"not mapped", {"--title", title, "--viewable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"find", "--timeout", "0.2"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Finished found = runXwin(arguments);
        EXPECT_EQ(found.status, 1);
        EXPECT_EQ(found.output, "");
        EXPECT_EQ(found.errors.rfind("xwin: no window titled", 0), 0u) << found.errors;
    }
    XDestroyWindow(display, window);
}

TEST_F(Xwin, FindWaitsForTheWindowToAppear)
{
    const std::string title = uniqueTitle("xwin find waits");
    Process finder(xwinCommand({"find", "--timeout", "5", "--title", title}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Window window = makeWindow({title});
    EXPECT_EQ(finder.wait(10), 0) << finder.errors();
    EXPECT_EQ(finder.output(), hexId(window) + "\n");
}

TEST_F(Xwin, ResizeSetsTheSizeThatSizePrints)
{
    const Window window = makeWindow({uniqueTitle("xwin resize")});
    ASSERT_EQ(runXwin({"resize", hexId(window), "123", "45"}).status, 0);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_EQ(attributes.width, 123);
    EXPECT_EQ(attributes.height, 45);
    const Finished size = runXwin({"size", hexId(window)});
    EXPECT_EQ(size.status, 0);
    EXPECT_EQ(size.output, "123 45\n");
}

TEST_F(Xwin, IconifyAndRestoreMapAndSetTheStatesAsAWindowManager)
{
    const Window window = makeWindow({uniqueTitle("xwin iconify")});
    ASSERT_NO_FATAL_FAILURE(map(window));
    // A state the client set itself must survive.
    const long above = static_cast<long>(atom("_NET_WM_STATE_ABOVE"));
    XChangeProperty(display, window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&above), 1);
    XSync(display, False);
    const unsigned long hidden = atom("_NET_WM_STATE_HIDDEN");

    ASSERT_EQ(runXwin({"iconify", hexId(window)}).status, 0);
    EXPECT_EQ(mapState(window), IsUnmapped);
    EXPECT_EQ(property32(window, atom("WM_STATE"), atom("WM_STATE")),
              (std::vector<unsigned long>{3, None}));  // IconicState
    std::vector<unsigned long> aboveAndHidden = {static_cast<unsigned long>(above), hidden};
    std::sort(aboveAndHidden.begin(), aboveAndHidden.end());
    EXPECT_EQ(netWmState(window), aboveAndHidden);

    ASSERT_EQ(runXwin({"restore", hexId(window)}).status, 0);
    EXPECT_EQ(mapState(window), IsViewable);
    EXPECT_EQ(property32(window, atom("WM_STATE"), atom("WM_STATE")),
              (std::vector<unsigned long>{1, None}));  // NormalState
    EXPECT_EQ(netWmState(window), (std::vector<unsigned long>{static_cast<unsigned long>(above)}));
}

TEST_F(Xwin, MaximizeAndUnmaximizeSizeAndSetTheStatesAsAWindowManager)
{
    const Window window = makeWindow({uniqueTitle("xwin maximize")});
    ASSERT_NO_FATAL_FAILURE(map(window));
    // A state the client set itself must survive.
    const auto above = static_cast<unsigned long>(atom("_NET_WM_STATE_ABOVE"));
    XChangeProperty(display, window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&above), 1);
    XSync(display, False);
    std::vector<unsigned long> maximized = {above, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                            atom("_NET_WM_STATE_MAXIMIZED_HORZ")};
    std::sort(maximized.begin(), maximized.end());
    struct Step {
        const char* command;
        const char* size;
        std::vector<unsigned long> states;
    };
    const Step steps[] = {{"maximize", "1200 900", maximized}, {"unmaximize", "123 45", {above}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        const std::string size = step.size;
        ASSERT_EQ(runXwin({step.command, hexId(window), size.substr(0, size.find(' ')),
                           size.substr(size.find(' ') + 1)})
                      .status,
                  0);
        EXPECT_EQ(runXwin({"size", hexId(window)}).output, size + "\n");
        EXPECT_EQ(netWmState(window), step.states);
    }
}

TEST_F(Xwin, CaptureReadsTheWindowBackAsOpaqueRgba)
{
    const Colormap colormap = DefaultColormap(display, DefaultScreen(display));
    const auto allocate = [&](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        XColor colour{};
        colour.red = red * 257;
        colour.green = green * 257;
        colour.blue = blue * 257;
        EXPECT_TRUE(XAllocColor(display, colormap, &colour));
        return colour.pixel;
    };
    // Distinct channels, so a swapped red and blue shows.
    const unsigned long pixel = allocate(0x20, 0x80, 0xE0);
    const unsigned long coverPixel = allocate(0xFF, 0xFF, 0x00);
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 200 * 150; ++i)
        expected.insert(expected.end(), {0x20, 0x80, 0xE0, 255});

    // The capture holds the whole window wherever it is and whatever lies over
    // it, placed from the screen's far corner: any screen of 800 x 600 or more.
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    struct Case {
        const char* name;
        int x, y;
        bool covered;
    };
    const Case cases[] = {
        {"alone", screenWidth - 280, screenHeight - 230, false},
        {"under another window", screenWidth - 280, screenHeight - 230, true},
        {"partly off the screen", screenWidth - 80, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Window window = makeWindow({uniqueTitle("xwin capture"), false, true, pixel, c.x, c.y});
        ASSERT_NO_FATAL_FAILURE(map(window));
        Window cover = None;
        if (c.covered) {
            cover = makeWindow({uniqueTitle("xwin cover"), false, true, coverPixel, c.x + 50, c.y + 50});
            ASSERT_NO_FATAL_FAILURE(map(cover));
        }

        const std::string path = tempPath("xwin_capture.png");
        const Finished captured = runXwin({"capture", hexId(window), path});
        ASSERT_EQ(captured.status, 0) << captured.errors;
        talo::image::Image image;
        std::string error;
        ASSERT_TRUE(talo::image::readPng(path, image, &error)) << error;
        std::remove(path.c_str());
        EXPECT_EQ(image.width, 200);
        EXPECT_EQ(image.height, 150);
        EXPECT_EQ(image.rgba, expected);
        XDestroyWindow(display, window);
        if (cover != None)
            XDestroyWindow(display, cover);
    }
}

TEST_F(Xwin, CloseDeliversWmDeleteWindow)
{
    const Window window = makeWindow({uniqueTitle("xwin close")});
    ASSERT_EQ(runXwin({"close", hexId(window)}).status, 0);
    // xwin synced its send, so the event reached us before our own sync returns.
    XSync(display, False);
    XEvent event{};
    ASSERT_TRUE(XCheckTypedWindowEvent(display, window, ClientMessage, &event));
    EXPECT_EQ(event.xclient.message_type, atom("WM_PROTOCOLS"));
    EXPECT_EQ(event.xclient.format, 32);
    EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[0]), atom("WM_DELETE_WINDOW"));
}

TEST_F(Xwin, FailuresExitNonZeroWithOneLineSayingWhy)
{
    const Window unmapped = makeWindow({uniqueTitle("xwin unmapped")});
    const Window deaf = makeWindow({uniqueTitle("xwin deaf"), false, false});
    const Window gone = makeWindow({uniqueTitle("xwin gone")});
    XDestroyWindow(display, gone);
    XSync(display, False);
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;  // as Process takes it: "NAME" unsets NAME
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {{"size", hexId(gone)}, {}, 1, "no window " + hexId(gone)},
        {{"close", hexId(gone)}, {}, 1, "no window"},
        {{"close", hexId(deaf)}, {}, 1, "does not take WM_DELETE_WINDOW"},
        {{"capture", hexId(unmapped), "unused.png"}, {}, 1, "not viewable"},
        {{"size", hexId(unmapped)}, {"DISPLAY"}, 1, "cannot open display"},
        {{"resize", hexId(unmapped), "0", "10"}, {}, 2, "bad size"},
        {{"size", "nonsense"}, {}, 2, "bad window id"},
        {{"size"}, {}, 2, "size takes 1 operand"},
        {{"find", "--pid", "1"}, {}, 2, "find needs --title"},
        {{"minimise", hexId(unmapped)}, {}, 2, "unknown command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("xwin " + c.arguments[0] + ": " + c.reason);
        expectToolFailure(runXwin(c.arguments, c.environment), "xwin", c.status, c.reason);
    }
}

}  // namespace
