// xwin: finds, closes, resizes, iconifies, restores, measures and reads back
// top-level X windows, doing what a window manager would do on a server that
// runs none (Xvfb).
#include "talo_image.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs one window operation per process: main checks the command line and calls a function that
// opens its own Connection. Commands that change a window first read its attributes, which proves
// that it exists and clears the recorded error, then queue their requests and end in
// Connection::sync, where a protocol error becomes a one-line failure. The error handler and sync
// share lastErrorCode, so this order matters. Searching instead repeats a walk of the window tree
// until a match or a deadline, and drops the errors of windows that vanish meanwhile.
const char usage[] = "usage: xwin COMMAND ...\n"
                     "  find --title T [--pid P] [--class NAME] [--timeout SECONDS] [--viewable]\n"
                     "                       waits (default 10 s) for a window titled T (WM_NAME or\n"
                     "                       _NET_WM_NAME), of process P (_NET_WM_PID) and of the\n"
                     "                       program NAME (WM_CLASS's instance name) when given, and\n"
                     "                       mapped when --viewable; prints its id in hex\n"
                     "  close ID             sends WM_DELETE_WINDOW\n"
                     "  destroy ID           destroys the window, as another client may\n"
                     "  child ID             prints the id of the window's first child in hex\n"
                     "  resize ID W H        sets the window's size\n"
                     "  iconify ID           unmaps it, WM_STATE IconicState, adds _NET_WM_STATE_HIDDEN\n"
                     "  restore ID           maps it on top, WM_STATE NormalState, drops _NET_WM_STATE_HIDDEN\n"
                     "  size ID              prints \"W H\"\n"
                     "  capture ID FILE.png  reads the window back to an RGBA PNG (alpha 255)\n"
                     "IDs are decimal or 0x-prefixed hex. Exits 1 with a one-line reason on failure,\n"
                     "2 on a bad command line.\n";

// ICCCM WM_STATE values.
constexpr long normalState = 1;
constexpr long iconicState = 3;

// Ends the process from any depth, so callers need no error return. std::exit does not unwind the
// stack: a caller's Connection is not destroyed, and the server drops it when the process ends.
[[noreturn]] void fail(const std::string& reason)
{
    std::fprintf(stderr, "xwin: %s\n", reason.c_str());
    std::exit(1);
}

[[noreturn]] void badUsage(const std::string& reason)
{
    std::fprintf(stderr, "xwin: %s (xwin --help lists the commands)\n", reason.c_str());
    std::exit(2);
}

// Windows can vanish between listing and reading them, so protocol errors are
// recorded instead of ending the process (Xlib's default handler exits).
int lastErrorCode = Success;
// Xlib calls this while it reads from the server, often well after the failing request was queued,
// and a handler must not send requests itself. So it just stores the code, which sync and
// captureWindow turn into text. Xlib ignores the return value.
int recordError(Display*, XErrorEvent* event)
{
    lastErrorCode = event->error_code;
    return 0;
}

std::string hexId(Window window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

// The atoms xwin uses, each named as X names it. The list is xwin's own, not
// the layer's: a name misspelt in one fails the tests instead of agreeing with them.
#define XWIN_ATOMS(USE)       \
    USE(WM_STATE)             \
    USE(WM_PROTOCOLS)         \
    USE(WM_DELETE_WINDOW)     \
    USE(_NET_WM_STATE)        \
    USE(_NET_WM_STATE_HIDDEN) \
    USE(_NET_WM_NAME)         \
    USE(_NET_WM_PID)          \
    USE(UTF8_STRING)

// Owns the display for the length of one command. It cannot be copied, as two owners would close
// the same display twice.
struct Connection {
    Display* display;
#define XWIN_ATOM_MEMBER(name) Atom name;
    // One Atom member per name. The same list makes the array of names and the fill below, so the
    // three keep one order and a new atom needs a line in XWIN_ATOMS alone.
    XWIN_ATOMS(XWIN_ATOM_MEMBER)
#undef XWIN_ATOM_MEMBER

    Connection()
    {
        display = XOpenDisplay(nullptr);
        if (!display) {
            const char* name = std::getenv("DISPLAY");
            fail(std::string("cannot open display \"") + (name ? name : "") + "\"");
        }
        XSetErrorHandler(recordError);
        // Every atom in one round trip, each member filled from its own name.
#define XWIN_ATOM_NAME(name) #name,
        const char* names[] = {XWIN_ATOMS(XWIN_ATOM_NAME)};
#undef XWIN_ATOM_NAME
        Atom atoms[std::size(names)] = {};
        // False creates the atoms the server does not know yet, so a member is not None merely
        // because no client has used its name.
        XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
        const Atom* next = atoms;
#define XWIN_ATOM_FILL(name) name = *next++;
        XWIN_ATOMS(XWIN_ATOM_FILL)
#undef XWIN_ATOM_FILL
    }
    ~Connection() { XCloseDisplay(display); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Waits for the server to handle every request so far and fails with the
    // first protocol error they caused.
    void sync(const std::string& what)
    {
        // Requests wait in a buffer and their errors arrive later. XSync sends them and waits for
        // a reply, and by then the handler has run for the errors they caused; reading
        // lastErrorCode earlier could miss one.
        XSync(display, False);
        if (lastErrorCode != Success) {
            char text[160];
            XGetErrorText(display, lastErrorCode, text, sizeof text);
            fail(what + ": " + text);
        }
    }

    // Doubles as the existence check at the start of a command: a missing window makes the call
    // return 0. On success the recorded code is cleared, so that a later sync reports what the
    // command's own requests caused.
    XWindowAttributes attributes(Window window)
    {
        XWindowAttributes result{};
        if (!XGetWindowAttributes(display, window, &result))
            fail("no window " + hexId(window));
        lastErrorCode = Success;
        return result;
    }

    // The items of a 32-bit property of the given type; empty when it is absent.
    std::vector<unsigned long> property32(Window window, Atom name, Atom type)
    {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        // The length counts 32-bit units, so up to 1024 items are read. A property of another type
        // or format leaves items empty, and so does a vanished window, for which the call does not
        // return Success.
        if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actualType, &actualFormat, &count,
                               &remaining, &data) == Success &&
            actualType == type && actualFormat == 32) {
            // Xlib hands 32-bit items over as longs.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        if (data)
            XFree(data);
        return items;
    }

    // Gives the property's bytes, or an empty string when it is absent, of another type or on a
    // vanished window. The length counts 32-bit units, so 4096 covers up to 16384 bytes.
    std::string utf8Property(Window window, Atom name)
    {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(display, window, name, 0, 4096, False, UTF8_STRING, &actualType, &actualFormat, &count,
                               &remaining, &data) == Success &&
            actualType == UTF8_STRING && actualFormat == 8)
            text.assign(reinterpret_cast<const char*>(data), count);
        if (data)
            XFree(data);
        return text;
    }

    // WM_NAME may be STRING (Latin-1), COMPOUND_TEXT or UTF8_STRING; compare in UTF-8.
    std::string wmName(Window window)
    {
        XTextProperty property{};
        std::string text;
        if (!XGetWMName(display, window, &property) || !property.value)
            return text;
        char** list = nullptr;
        int count = 0;
        // A positive result counts characters that could not be converted and a negative one is an
        // error, so the test accepts complete conversions alone. Otherwise the raw bytes are used.
        // Of several strings in the property the first counts.
        if (Xutf8TextPropertyToTextList(display, &property, &list, &count) == Success && count > 0)
            text = list[0];
        else
            text.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        if (list)
            XFreeStringList(list);
        XFree(property.value);
        return text;
    }

    // The children of `window`, bottom of the stack first; false when it is gone.
    bool queryTree(Window window, Window& parent, std::vector<Window>& children)
    {
        Window root = None;
        Window* list = nullptr;
        unsigned int count = 0;
        children.clear();
        if (!XQueryTree(display, window, &root, &parent, &list, &count))
            return false;
        // A window without children gives a null list, which is still a success.
        if (list) {
            children.assign(list, list + count);
            XFree(list);
        }
        return true;
    }

    // Writes the state and the icon window, which is None here. Format 32 data has to be an array
    // of long whatever its width; 4-byte items would be misread where long has 8 bytes.
    void setWmState(Window window, long state)
    {
        const long data[2] = {state, None};
        XChangeProperty(display, window, WM_STATE, WM_STATE, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data), 2);
    }

    void setHidden(Window window, bool hidden)
    {
        // Reads, changes and writes back the list, so that states the client set survive. Removing
        // the atom first keeps it from appearing twice when a window is iconified twice: {above,
        // hidden} becomes {above}, then {above, hidden} again.
        std::vector<unsigned long> atoms = property32(window, _NET_WM_STATE, XA_ATOM);
        atoms.erase(std::remove(atoms.begin(), atoms.end(), _NET_WM_STATE_HIDDEN), atoms.end());
        if (hidden)
            atoms.push_back(_NET_WM_STATE_HIDDEN);
        const std::vector<long> data(atoms.begin(), atoms.end());
        XChangeProperty(display, window, _NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    }
};

// Base 0 takes the 0x form that find prints as well as decimal; a leading 0 alone means octal, so
// 010 is 8. The whole text must be used up, and 0 is refused because it is None.
Window parseId(const char* text)
{
    char* end = nullptr;
    const unsigned long id = std::strtoul(text, &end, 0);
    if (!*text || *end || id == 0)
        badUsage(std::string("bad window id \"") + text + "\"");
    return id;
}

// The number must use up the whole text, so 12px is refused. Zero and negative values stop here
// with status 2; a negative one would become a huge size in resizeWindow's cast to unsigned.
int parseSize(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value <= 0 || value > 32767)
        badUsage(std::string("bad size \"") + text + "\" (1 to 32767)");
    return static_cast<int>(value);
}

struct FindQuery {
    std::string title;
    bool anyPid = true;
    unsigned long pid = 0;
    std::string instance;  // empty: any
    bool viewable = false;
};

// The instance name of WM_CLASS, which names the program; Wine gives it the
// program's file name.
std::string instanceName(Connection& x, Window window)
{
    // Xlib allocates the two strings separately and leaves them to the caller, so the name is
    // copied before it is freed. A window without WM_CLASS gives an empty name, which matches no
    // --class, since find refuses an empty one.
    XClassHint hint{};
    if (!XGetClassHint(x.display, window, &hint))
        return "";
    std::string name = hint.res_name ? hint.res_name : "";
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return name;
}

// All conditions given must hold, but either title property is enough, compared whole. With --pid,
// a window that lacks _NET_WM_PID does not match.
bool matches(Connection& x, Window window, const FindQuery& query)
{
    if (query.viewable) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x.display, window, &attributes) || attributes.map_state != IsViewable)
            return false;
    }
    if (x.utf8Property(window, x._NET_WM_NAME) != query.title && x.wmName(window) != query.title)
        return false;
    if (!query.instance.empty() && instanceName(x, window) != query.instance)
        return false;
    if (query.anyPid)
        return true;
    const std::vector<unsigned long> pid = x.property32(window, x._NET_WM_PID, XA_CARDINAL);
    return pid.size() == 1 && pid[0] == query.pid;
}

// Depth first from the root, so with a reparenting window manager the frame is
// searched before the client inside it; Xvfb has the clients at the top.
Window findIn(Connection& x, Window parent, const FindQuery& query)
{
    Window parentOfParent = None;
    std::vector<Window> children;
    if (!x.queryTree(parent, parentOfParent, children))
        return None;
    // Siblings come bottom of the stack first, so of two matching siblings the lower one wins,
    // unless a subtree searched earlier holds a match. The parent itself is not tested, so the
    // root is never a result.
    for (const Window child : children) {
        const Window found = matches(x, child, query) ? child : findIn(x, child, query);
        if (found != None)
            return found;
    }
    return None;
}

// The options are checked before the display is opened, so a bad command line exits with 2 even
// without a server. An option given twice keeps its last value.
int findWindow(int argc, char** argv)
{
    FindQuery query;
    bool haveTitle = false;
    double timeoutSeconds = 10;
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--viewable") {
            query.viewable = true;
            continue;
        }
        if (i + 1 == argc)
            badUsage(option + " needs a value");
        const char* value = argv[++i];
        char* end = nullptr;
        if (option == "--title") {
            query.title = value;
            haveTitle = true;
        } else if (option == "--pid") {
            // end points at the first character that is not part of the number, so 12x is refused
            // at the x. An empty value needs its own test, because end then points at the
            // terminator, just as after a complete number.
            query.pid = std::strtoul(value, &end, 10);
            query.anyPid = false;
            if (!*value || *end)
                badUsage(std::string("bad pid \"") + value + "\"");
        } else if (option == "--class") {
            query.instance = value;
            if (query.instance.empty())
                badUsage("--class needs a name");
        } else if (option == "--timeout") {
            timeoutSeconds = std::strtod(value, &end);
            if (!*value || *end || timeoutSeconds < 0)
                badUsage(std::string("bad timeout \"") + value + "\"");
        } else {
            badUsage("unknown option " + option);
        }
    }
    if (!haveTitle)
        badUsage("find needs --title");

    Connection x;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        const Window found = findIn(x, DefaultRootWindow(x.display), query);
        // Windows that vanished during the walk may have left an error code, which says nothing
        // about the search.
        lastErrorCode = Success;
        if (found != None) {
            std::printf("%s\n", hexId(found).c_str());
            return 0;
        }
        // The deadline is checked after a search, so --timeout 0 still searches once.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string what = "no window titled \"" + query.title + "\"";
    if (!query.anyPid)
        what += " of pid " + std::to_string(query.pid);
    if (!query.instance.empty())
        what += " of " + query.instance;
    if (query.viewable)
        what += " mapped";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", timeoutSeconds);
    fail(what + " within " + seconds + " s");
}

int closeWindow(Window window)
{
    Connection x;
    x.attributes(window);
    Atom* protocols = nullptr;
    int count = 0;
    bool takesDelete = false;
    // A window without WM_PROTOCOLS makes the call return 0 and takesDelete stays false. The
    // server would accept the message all the same, so this check is what turns an unheeded close
    // into a failure.
    if (XGetWMProtocols(x.display, window, &protocols, &count)) {
        takesDelete = std::find(protocols, protocols + count, x.WM_DELETE_WINDOW) != protocols + count;
        XFree(protocols);
    }
    if (!takesDelete)
        fail("window " + hexId(window) + " does not take WM_DELETE_WINDOW");

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.WM_PROTOCOLS;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(x.WM_DELETE_WINDOW);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever that client selected. The sync then confirms that the send was handled, not that
    // the program closed its window.
    XSendEvent(x.display, window, False, NoEventMask, &event);
    x.sync("close " + hexId(window));
    return 0;
}

int destroyWindow(Window window)
{
    Connection x;
    x.attributes(window);
    XDestroyWindow(x.display, window);
    x.sync("destroy " + hexId(window));
    return 0;
}

int printFirstChild(Window window)
{
    Connection x;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x.display, window, &root, &parent, &children, &count))
        fail("cannot list the children of " + hexId(window));
    // The first child is the lowest in the stack. Its id is copied out before the list is freed,
    // and 0 stands for no child.
    const Window first = count > 0 ? children[0] : 0;
    if (children)
        XFree(children);
    if (!first)
        fail(hexId(window) + " has no child");
    std::printf("%s\n", hexId(first).c_str());
    return 0;
}

int resizeWindow(Window window, int width, int height)
{
    Connection x;
    x.attributes(window);
    XResizeWindow(x.display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    x.sync("resize " + hexId(window));
    return 0;
}

// The state goes on before the window is unmapped (and before it is mapped on
// restore), so a client that looks at the properties when the map change
// arrives already sees the new state. A restored window comes back on top, as
// window managers bring it: mapped where it was in the stack, it could lie
// under a window made since and never be exposed.
int setIconic(Window window, bool iconic)
{
    Connection x;
    x.attributes(window);
    // The server handles the requests of one connection in the order sent, so the properties
    // change before the map state does.
    x.setHidden(window, iconic);
    x.setWmState(window, iconic ? iconicState : normalState);
    if (iconic)
        XUnmapWindow(x.display, window);
    else
        XMapRaised(x.display, window);
    x.sync((iconic ? "iconify " : "restore ") + hexId(window));
    return 0;
}

int iconifyWindow(Window window) { return setIconic(window, true); }
int restoreWindow(Window window) { return setIconic(window, false); }

int printSize(Window window)
{
    Connection x;
    const XWindowAttributes attributes = x.attributes(window);
    std::printf("%d %d\n", attributes.width, attributes.height);
    return 0;
}

// One channel of a TrueColor pixel scaled to 8 bits, whatever the mask's width.
std::uint8_t channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask has no lowest bit, and the loop below would not end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // The shift brings the channel down to bit 0, and its maximum is scaled to 255. Mask 0xFF0000
    // and pixel 0x2080E0 give shift 16, maximum 255 and 0x20; the 5-bit mask 0xF800 and pixel
    // 0x8000 give 16 * 255 / 31 = 131.
    const unsigned long maximum = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

int captureWindow(Window window, const std::string& path)
{
    Connection x;
    const XWindowAttributes attributes = x.attributes(window);
    if (attributes.map_state != IsViewable)
        fail("capture " + hexId(window) + ": window is not viewable");
    const Visual* visual = attributes.visual;
    if (visual->c_class != TrueColor || (attributes.depth != 24 && attributes.depth != 32))
        fail("capture " + hexId(window) + ": needs a 24- or 32-bit TrueColor visual, has depth " +
             std::to_string(attributes.depth));
    // XGetImage of a plain window reads the screen, where the windows of tests
    // running side by side may cover it. Redirected, the window keeps its
    // whole content off screen; the program's next frames (or the server's
    // background) fill it.
    XCompositeRedirectWindow(x.display, window, CompositeRedirectAutomatic);
    // A refused redirect fails here, and the pause gives the program time to draw into the new
    // off-screen storage before it is read. The redirect ends when this connection closes.
    x.sync("capture " + hexId(window));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    XImage* image = XGetImage(x.display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // XGetImage waits for its reply, so the handler has already stored the error, such as BadMatch
    // when the window was unmapped or shrunk after its attributes were read.
    if (!image) {
        char text[160] = "no image";
        if (lastErrorCode != Success)
            XGetErrorText(x.display, lastErrorCode, text, sizeof text);
        fail("capture " + hexId(window) + ": " + text);
    }
    // Rows are packed without padding: a 200 x 150 window takes 120000 bytes, with a stride of
    // 800. size_t{4} comes first so that the product is not computed in int.
    std::vector<std::uint8_t> rgba(std::size_t{4} * attributes.width * attributes.height);
    std::uint8_t* out = rgba.data();
    for (int row = 0; row < attributes.height; ++row) {
        for (int column = 0; column < attributes.width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            *out++ = channel(pixel, visual->red_mask);
            *out++ = channel(pixel, visual->green_mask);
            *out++ = channel(pixel, visual->blue_mask);
            *out++ = 255;
        }
    }
    XDestroyImage(image);

    std::string error;
    if (!talo::image::writePng(path, attributes.width, attributes.height, rgba.data(),
                               std::ptrdiff_t{4} * attributes.width, &error))
        fail("capture " + hexId(window) + ": " + error);
    return 0;
}

}  // namespace

// Operands are counted before they are indexed, and ids and sizes are parsed before a display is
// opened, so a mistake in them exits with 2 even without a server.
int main(int argc, char** argv)
{
    if (argc < 2)
        badUsage("no command");
    const std::string command = argv[1];
    const int operandCount = argc - 2;
    char** operands = argv + 2;
    const auto expectOperands = [&](int count) {
        if (operandCount != count)
            badUsage(command + " takes " + std::to_string(count) + " operand" + (count > 1 ? "s" : ""));
    };

    if (command == "--help" || command == "-h") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (command == "find")
        return findWindow(operandCount, operands);
    if (command == "resize") {
        expectOperands(3);
        return resizeWindow(parseId(operands[0]), parseSize(operands[1]), parseSize(operands[2]));
    }
    if (command == "capture") {
        expectOperands(2);
        return captureWindow(parseId(operands[0]), operands[1]);
    }
    struct ByIdCommand {
        const char* name;
        int (*run)(Window);
    };
    // Commands whose sole operand is a window id share this table; a new one needs a function
    // taking a Window, an entry here and a line in usage.
    const ByIdCommand byIdCommands[] = {{"child", printFirstChild},
                                        {"close", closeWindow},
                                        {"destroy", destroyWindow},
                                        {"iconify", iconifyWindow},
                                        {"restore", restoreWindow},
                                        {"size", printSize}};
    for (const ByIdCommand& byId : byIdCommands) {
        if (command == byId.name) {
            expectOperands(1);
            return byId.run(parseId(operands[0]));
        }
    }
    badUsage("unknown command \"" + command + "\"");
}
