// A frame drawn by the client where the compositor draws none: libdecor,
// loaded at run time when it is there (as GLFW and SDL load their optional
// libraries), with a title bar of the title and minimise, maximise and close.
// Only the few calls the layer makes are declared, as libdecor 0's ABI has them.
#include "wayland_platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

// Puts a libdecor frame around a window when the compositor offers no decorations, and lets the
// rest of the backend treat it like a plain toplevel. The library's functions are looked up once
// and kept in a table; without them, decorate returns false and makeRole goes on with xdg-shell
// alone. A connection's windows share one libdecor context, made on first need and freed after the
// windows are gone. Events arrive through pump, which holds decorLock while the callbacks here
// update the window's size and flags for awaitConfigure and notifyPending to find.
struct libdecor_configuration;
struct libdecor_state;

namespace winport {

namespace {

struct DecorInterface {
    void (*error)(libdecor* context, int error, const char* message);
    // These slots keep the struct at the size the library expects, and are null in the instance
    // below.
    void (*reserved[10])();
};

struct FrameInterface {
    void (*configure)(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
    void (*close)(libdecor_frame* frame, void* data);
    void (*commit)(libdecor_frame* frame, void* data);
    void (*dismissPopup)(libdecor_frame* frame, const char* seat, void* data);
    void (*reserved[10])();
};

struct Decor {
    libdecor* (*create)(wl_display*, const DecorInterface*);
    void (*unref)(libdecor*);
    libdecor_frame* (*decorate)(libdecor*, wl_surface*, const FrameInterface*, void*);
    void (*frameUnref)(libdecor_frame*);
    void (*setTitle)(libdecor_frame*, const char*);
    void (*setAppId)(libdecor_frame*, const char*);
    void (*map)(libdecor_frame*);
    void (*commit)(libdecor_frame*, libdecor_state*, libdecor_configuration*);
    libdecor_state* (*stateNew)(int, int);
    void (*stateFree)(libdecor_state*);
    bool (*contentSize)(libdecor_configuration*, libdecor_frame*, int*, int*);
    bool (*windowState)(libdecor_configuration*, int*);
};

// libdecor's window states, of the few it tells.
constexpr int maximizedState = 1 << 1;
constexpr int fullscreenState = 1 << 2;

// Why libdecor cannot draw a frame, when it cannot.
std::string decorMissing = "libdecor is not installed";

// Where libdecor finds no plugin it draws nothing, after lines of its own:
// then it is as good as missing. Its folder is LIBDECOR_PLUGIN_DIR, else
// libdecor/plugins-1 beside the library; a plugin's file has ".so" in its
// name. A default folder found elsewhere is libdecor's to look in.
bool hasPlugin(void* library)
{
    const char* set = std::getenv("LIBDECOR_PLUGIN_DIR");
    std::string folder = set ? set : "";
    link_map* loadedAt = nullptr;
    if (!set) {
        if (dlinfo(library, RTLD_DI_LINKMAP, &loadedAt) != 0 || !std::strrchr(loadedAt->l_name, '/'))
            return true;
        folder = loadedAt->l_name;
        folder.resize(folder.rfind('/'));
        folder += "/libdecor/plugins-1";
    }
    DIR* listing = opendir(folder.c_str());
    if (!listing && !set)
        return true;
    bool found = false;
    if (listing) {
        while (const dirent* entry = readdir(listing))
            found = found || std::strstr(entry->d_name, ".so");
        closedir(listing);
    }
    if (!found)
        decorMissing = "libdecor has no plugin in " + folder;
    return found;
}

// libdecor's calls, or nullptr when it is not there; loaded once a process.
const Decor* loaded()
{
    static Decor decor;
    static bool found = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libdecor-0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        bool all = true;
        auto load = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            all = all && function;
        };
        load(decor.create, "libdecor_new");
        load(decor.unref, "libdecor_unref");
        load(decor.decorate, "libdecor_decorate");
        load(decor.frameUnref, "libdecor_frame_unref");
        load(decor.setTitle, "libdecor_frame_set_title");
        load(decor.setAppId, "libdecor_frame_set_app_id");
        load(decor.map, "libdecor_frame_map");
        load(decor.commit, "libdecor_frame_commit");
        load(decor.stateNew, "libdecor_state_new");
        load(decor.stateFree, "libdecor_state_free");
        load(decor.contentSize, "libdecor_configuration_get_content_size");
        load(decor.windowState, "libdecor_configuration_get_window_state");
        found = all && hasPlugin(library);
    });
    return found ? &decor : nullptr;
}

// The frame at that client size; a configuration is acked with it.
void commitAt(WaylandWindow& window, int width, int height, libdecor_configuration* configuration)
{
    const Decor& decor = *loaded();
    libdecor_state* state = decor.stateNew(width, height);
    decor.commit(window.frame, state, configuration);
    decor.stateFree(state);
}

void commitWindowSize(WaylandWindow& window, libdecor_configuration* configuration)
{
    window.frameWidth = std::max(window.width, 1);
    window.frameHeight = std::max(window.height, 1);
    commitAt(window, window.frameWidth, window.frameHeight, configuration);
}

void decorError(libdecor*, int, const char* message) { report("libdecor: %s", message); }
const DecorInterface decorInterface = {decorError, {}};

void frameConfigured(libdecor_frame* frame, libdecor_configuration* configuration, void* data)
{
    auto& window = *static_cast<WaylandWindow*>(data);
    const Decor& decor = *loaded();
    int width = 0, height = 0, state = 0;
    if (!decor.contentSize(configuration, frame, &width, &height))
        width = height = 0;
    decor.windowState(configuration, &state);
    applyConfigure(window, width, height, (state & (maximizedState | fullscreenState)) != 0);
    // Acked at the size drawn so far, which draws nothing; the batch's last
    // size is drawn once, by redrawFrames.
    if (!window.frameWidth)
        commitWindowSize(window, configuration);
    else
        commitAt(window, window.frameWidth, window.frameHeight, configuration);
    window.configured = true;
}
void frameClosed(libdecor_frame*, void* data) { static_cast<WaylandWindow*>(data)->closePending = true; }
void frameCommit(libdecor_frame*, void* data) { wl_surface_commit(static_cast<WaylandWindow*>(data)->surface); }
void popupDismissed(libdecor_frame*, const char*, void*) {}
const FrameInterface frameInterface = {frameConfigured, frameClosed, frameCommit, popupDismissed, {}};

}  // namespace

std::recursive_mutex& decorLock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool canDecorate()
{
    if (loaded())
        return true;
    reportOnce(Once::NoWindowFrame, "Wayland compositor %s draws no window frames and %s: windows have no title bar",
               compositorName(), decorMissing.c_str());
    return false;
}

bool decorate(WaylandWindow& window)
{
    std::lock_guard<std::recursive_mutex> hold(decorLock());
    WaylandConnection& c = *window.connection;
    if (!canDecorate())
        return false;
    const Decor* decor = loaded();
    if (!c.decor)
        c.decor = decor->create(c.display, &decorInterface);
    window.frame = c.decor ? decor->decorate(c.decor, window.surface, &frameInterface, &window) : nullptr;
    if (!window.frame)
        return false;
    decor->setTitle(window.frame, window.title.c_str());
    decor->setAppId(window.frame, window.className.c_str());
    decor->map(window.frame);
    return true;
}

void redrawFrames(WaylandConnection& c)
{
    // No frame of libdecor's on a connection it never started on.
    if (!c.decor)
        return;
    std::lock_guard<std::recursive_mutex> hold(decorLock());
    for (WaylandWindow* window : c.windows)
        if (window->frame && window->frameWidth &&
            (window->frameWidth != std::max(window->width, 1) || window->frameHeight != std::max(window->height, 1)))
            commitWindowSize(*window, nullptr);
}

void undecorate(WaylandWindow& window)
{
    std::lock_guard<std::recursive_mutex> hold(decorLock());
    loaded()->frameUnref(window.frame);
    window.frame = nullptr;
    window.frameWidth = window.frameHeight = 0;
}

void freeDecor(WaylandConnection& c)
{
    std::lock_guard<std::recursive_mutex> hold(decorLock());
    // The context is null if no window needed libdecor, and then the library may not be loaded at
    // all.
    if (c.decor)
        loaded()->unref(c.decor);
    c.decor = nullptr;
}

}  // namespace winport
