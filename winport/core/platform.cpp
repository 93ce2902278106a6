// The backend the layer runs on: chosen once, when the first window is made,
// from those built for this system.
#include "internal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace winport {

namespace {

// Set by the first window's thread, read by any (PeekMessageW before a window
// of its own): the backend, then its GL API, which a reader takes as the
// sign that both are there.
std::atomic<const Backend*> chosen{nullptr};
std::atomic<const GlApi*> chosenGl{nullptr};

const Backend* named(const char* name)
{
    for (const Backend* const* backend = availableBackends; *backend; ++backend)
        if (std::strcmp((*backend)->name, name) == 0)
            return *backend;
    return nullptr;
}

std::string acceptedNames()
{
    std::string names;
    for (const Backend* const* backend = availableBackends; *backend; ++backend)
        names += std::string(names.empty() ? "" : ", ") + (*backend)->name;
    return names;
}

// Of a connected window system: WINPORT_GL's GL API, which then says itself
// what it lacks, or the first that draws on the connection.
const GlApi* chooseGl(const Backend& backend)
{
    const char* forced = std::getenv("WINPORT_GL");
    std::string names, reasons;
    for (const GlApi* const* gl = backend.gls; *gl; ++gl) {
        if (forced && *forced && std::strcmp(forced, (*gl)->name) == 0)
            return *gl;
        names += std::string(names.empty() ? "" : ", ") + (*gl)->name;
    }
    if (forced && *forced) {
        report("WINPORT_GL must be one of %s on %s, not \"%s\"", names.c_str(), backend.name, forced);
        return nullptr;
    }
    const NativeDisplay display = backend.windows->nativeDisplay();
    for (const GlApi* const* gl = backend.gls; *gl; ++gl) {
        std::string whyNot;
        if ((*gl)->drawsOn(display, whyNot))
            return *gl;
        reasons += (reasons.empty() ? "" : "; ") + whyNot;
    }
    report("no GL on %s: %s", backend.windows->nameForMessages().c_str(), reasons.c_str());
    return nullptr;
}

// WINPORT_BACKEND's, or the first that answers, automatic ones in order;
// then its GL API.
void choose()
{
    const char* forced = std::getenv("WINPORT_BACKEND");
    std::string reasons;
    const Backend* connected = nullptr;
    auto tryOne = [&](const Backend& backend) {
        std::string whyNot;
        if (backend.windows->connect(whyNot)) {
            connected = &backend;
            return true;
        }
        reasons += (reasons.empty() ? "" : "; ") + whyNot;
        return false;
    };
    if (forced && *forced) {
        const Backend* backend = named(forced);
        if (!backend) {
            report("WINPORT_BACKEND must be one of %s, not \"%s\"", acceptedNames().c_str(), forced);
            return;
        }
        tryOne(*backend);
    } else {
        for (const Backend* const* backend = availableBackends; *backend && !connected; ++backend)
            if ((*backend)->automatic)
                tryOne(**backend);
    }
    if (!connected) {
        report("no window system: %s", reasons.c_str());
        return;
    }
    // The GL APIs ask the chosen window system for its handles while they are tried.
    chosen.store(connected, std::memory_order_release);
    const GlApi* gl = chooseGl(*connected);
    chosenGl.store(gl, std::memory_order_release);
    if (!gl)
        chosen.store(nullptr, std::memory_order_release);
}

}  // namespace

const Backend* platform()
{
    return chosenGl.load(std::memory_order_acquire) ? chosen.load(std::memory_order_acquire) : nullptr;
}

const GlApi& glApi() { return *chosenGl.load(std::memory_order_acquire); }

const WindowSystem& drawnOn() { return *chosen.load(std::memory_order_acquire)->windows; }

// A connection of the choosing thread may close before a GL API was chosen.
void notifyDisplayClosing(const NativeDisplay& display)
{
    if (const GlApi* gl = chosenGl.load(std::memory_order_acquire))
        gl->closeDisplay(display);
}

bool connectPlatform()
{
    // The process's first call chooses, connecting its own thread; the others
    // wait for that (a static is initialised once, thread-safe).
    static const bool choiceMade = (choose(), true);
    const Backend* backend = platform();
    if (!choiceMade || !backend)
        return false;
    // Each thread opens its own connection to the chosen window system; the
    // choosing thread's is open already.
    std::string whyNot;
    if (backend->windows->connect(whyNot))
        return true;
    // A thread hears why once: connect keeps failing for it without a word.
    if (!whyNot.empty())
        report("%s", whyNot.c_str());
    return false;
}

}  // namespace winport
