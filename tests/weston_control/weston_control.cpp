// A weston module for the tests (weston --modules=PATH): it does to a window
// what a user would, which weston lets no client do to another's window. It
// reads commands, one a line, from the socket whose file descriptor
// TALO_WESTON_CONTROL names and answers each there with one line, "ok ..." or
// "error ...":
//   resize W H [TITLE]      sends the window a configure of W x H
//   maximize W H [TITLE]    the same, maximised
//   fullscreen W H [TITLE]  the same, full screen
//   restore W H [TITLE]     neither maximised nor full screen, at W x H (0 0:
//                           the size is the client's to choose)
//   close [TITLE]           asks the window to close
//   move X Y [TITLE]        puts the window's top left corner at X, Y
//   query [TITLE]           "ok X Y W H": where the window is and its size
//   decorations MODE        offers zxdg_decoration_manager_v1 from now on
//                           (weston 10 offers none), answering each window's
//                           request with MODE: server, client, or none (no
//                           answer)
// A window is a mapped top-level desktop surface: without a title the only
// one, with one the one of that title.
#include "xdg-decoration-unstable-v1-server-protocol.h"

#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <weston/weston.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Control {
    weston_compositor* compositor = nullptr;
    int fd = -1;
    wl_event_source* source = nullptr;
    wl_listener destroyed{};
    std::string pending;
    wl_global* decorations = nullptr;
    uint32_t decorationMode = 0;  // 0: no answer
};

// ---- xdg-decoration, answering with the mode told ----

void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

void answer(wl_resource* decoration)
{
    const auto& control = *static_cast<const Control*>(wl_resource_get_user_data(decoration));
    if (control.decorationMode)
        zxdg_toplevel_decoration_v1_send_configure(decoration, control.decorationMode);
}
void setMode(wl_client*, wl_resource* decoration, uint32_t) { answer(decoration); }
void unsetMode(wl_client*, wl_resource* decoration) { answer(decoration); }
const struct zxdg_toplevel_decoration_v1_interface decorationImplementation = {destroyResource, setMode, unsetMode};

void getDecoration(wl_client* client, wl_resource* manager, uint32_t id, wl_resource*)
{
    wl_resource* decoration = wl_resource_create(client, &zxdg_toplevel_decoration_v1_interface,
                                                 wl_resource_get_version(manager), id);
    if (!decoration)
        return wl_client_post_no_memory(client);
    wl_resource_set_implementation(decoration, &decorationImplementation, wl_resource_get_user_data(manager),
                                   nullptr);
}
const struct zxdg_decoration_manager_v1_interface managerImplementation = {destroyResource, getDecoration};

void bindDecorations(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    wl_resource* manager = wl_resource_create(client, &zxdg_decoration_manager_v1_interface,
                                              static_cast<int>(version), id);
    if (!manager)
        return wl_client_post_no_memory(client);
    wl_resource_set_implementation(manager, &managerImplementation, data, nullptr);
}

// ---- Commands ----

void reply(Control& control, const std::string& line)
{
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = send(control.fd, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // the test has gone; its weston goes soon after
        written += static_cast<std::size_t>(n);
    }
}

// The window named, or the only one; error says why there is none.
weston_view* findWindow(Control& control, const std::string& title, std::string& error)
{
    weston_view* found = nullptr;
    int count = 0;
    weston_layer* layer;
    wl_list_for_each(layer, &control.compositor->layer_list, link)
    {
        weston_view* view;
        wl_list_for_each(view, &layer->view_list.link, layer_link.link)
        {
            // Popups and subsurfaces hang on a parent view.
            if (!weston_view_is_mapped(view) || view->geometry.parent ||
                !weston_surface_is_desktop_surface(view->surface))
                continue;
            weston_desktop_surface* desktop = weston_surface_get_desktop_surface(view->surface);
            const char* name = weston_desktop_surface_get_title(desktop);
            if (!title.empty() && (!name || title != name))
                continue;
            ++count;
            if (!found)
                found = view;
        }
    }
    if (count == 0)
        error = title.empty() ? "error no window" : "error no window titled " + title;
    else if (count > 1)
        error = "error " + std::to_string(count) + " windows" + (title.empty() ? ": name one by its title" : "");
    return count == 1 ? found : nullptr;
}

// The rest of the line after the numbers read, as the title.
std::string titleAfter(const char* rest)
{
    while (*rest == ' ')
        ++rest;
    return rest;
}

void run(Control& control, const std::string& line)
{
    char verb[16] = {};
    int consumed = 0;
    if (std::sscanf(line.c_str(), "%15s%n", verb, &consumed) != 1)
        return reply(control, "error empty command");
    const char* rest = line.c_str() + consumed;
    const std::string command = verb;
    int a = 0;
    int b = 0;
    if (command == "decorations") {
        const std::string mode = titleAfter(rest);
        if (mode != "server" && mode != "client" && mode != "none")
            return reply(control, "error decorations needs server, client or none");
        control.decorationMode = mode == "server"   ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE
                                 : mode == "client" ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE
                                                    : 0;
        if (!control.decorations)
            control.decorations = wl_global_create(control.compositor->wl_display,
                                                   &zxdg_decoration_manager_v1_interface, 1, &control, bindDecorations);
        return reply(control, control.decorations ? "ok" : "error cannot offer zxdg_decoration_manager_v1");
    }
    const bool sizes = command == "resize" || command == "maximize" || command == "fullscreen";
    const bool takesNumbers = sizes || command == "restore" || command == "move";
    if (takesNumbers) {
        int more = 0;
        if (std::sscanf(rest, "%d %d%n", &a, &b, &more) != 2)
            return reply(control, "error " + command + " needs two numbers");
        rest += more;
    } else if (command != "close" && command != "query") {
        return reply(control, "error unknown command " + command);
    }
    std::string error;
    weston_view* view = findWindow(control, titleAfter(rest), error);
    if (!view)
        return reply(control, error);
    weston_desktop_surface* desktop = weston_surface_get_desktop_surface(view->surface);
    const weston_geometry geometry = weston_desktop_surface_get_geometry(desktop);
    if (sizes && (a <= 0 || b <= 0))
        return reply(control, "error " + command + " needs a size above 0");
    if (command == "restore" && (a < 0 || b < 0))
        return reply(control, "error restore needs a size of 0 or more");
    if (sizes || command == "restore") {
        // A resize keeps the state.
        if (command != "resize") {
            weston_desktop_surface_set_maximized(desktop, command == "maximize");
            weston_desktop_surface_set_fullscreen(desktop, command == "fullscreen");
        }
        weston_desktop_surface_set_size(desktop, a, b);
    } else if (command == "close") {
        weston_desktop_surface_close(desktop);
    } else if (command == "move") {
        weston_view_set_position(view, static_cast<float>(a - geometry.x), static_cast<float>(b - geometry.y));
        weston_view_schedule_repaint(view);
    } else {
        const int x = static_cast<int>(view->geometry.x) + geometry.x;
        const int y = static_cast<int>(view->geometry.y) + geometry.y;
        return reply(control, "ok " + std::to_string(x) + " " + std::to_string(y) + " " +
                                  std::to_string(geometry.width) + " " + std::to_string(geometry.height));
    }
    reply(control, "ok");
}

void stop(Control& control)
{
    if (control.source)
        wl_event_source_remove(control.source);
    control.source = nullptr;
}

int readable(int fd, uint32_t mask, void* data)
{
    Control& control = *static_cast<Control*>(data);
    char buffer[512];
    const ssize_t n = (mask & WL_EVENT_READABLE) ? read(fd, buffer, sizeof buffer) : 0;
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    if (n <= 0) {
        stop(control);  // the test closed its end
        return 0;
    }
    control.pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = control.pending.find('\n')) != std::string::npos) {
        const std::string line = control.pending.substr(0, end);
        control.pending.erase(0, end + 1);
        run(control, line);
    }
    return 0;
}

void compositorDestroyed(wl_listener* listener, void*)
{
    Control* control = wl_container_of(listener, control, destroyed);
    stop(*control);
    close(control->fd);
    delete control;
}

}  // namespace

extern "C" WL_EXPORT int wet_module_init(weston_compositor* compositor, int*, char*[])
{
    const char* text = std::getenv("TALO_WESTON_CONTROL");
    int fd = -1;
    if (!text || std::sscanf(text, "%d", &fd) != 1 || fcntl(fd, F_GETFD) < 0) {
        weston_log("weston_control: TALO_WESTON_CONTROL names no open file descriptor\n");
        return -1;
    }
    // Not for the clients weston starts.
    unsetenv("TALO_WESTON_CONTROL");
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    Control* control = new Control;
    control->compositor = compositor;
    control->fd = fd;
    control->destroyed.notify = compositorDestroyed;
    wl_signal_add(&compositor->destroy_signal, &control->destroyed);
    wl_event_loop* loop = wl_display_get_event_loop(compositor->wl_display);
    control->source = wl_event_loop_add_fd(loop, fd, WL_EVENT_READABLE, readable, control);
    return 0;
}
