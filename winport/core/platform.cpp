// The backend the layer runs on: chosen once, when the first window is made,
// from those built for this system.
#include "internal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace winport {

namespace {

// Set by the first window's thread, read by any (PeekMessageW before a window of its own).
std::atomic<const Backend*> chosen{nullptr};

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

// WINPORT_BACKEND's, or the first that answers, automatic ones in order.
void choose()
{
    const char* forced = std::getenv("WINPORT_BACKEND");
    std::string reasons;
    auto tryOne = [&](const Backend& backend) {
        std::string whyNot;
        if (backend.windows->connect(whyNot)) {
            chosen.store(&backend, std::memory_order_release);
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
        for (const Backend* const* backend = availableBackends; *backend && !chosen.load(); ++backend)
            if ((*backend)->automatic)
                tryOne(**backend);
    }
    if (!chosen.load())
        report("no window system: %s", reasons.c_str());
}

}  // namespace

const Backend* platform() { return chosen.load(std::memory_order_acquire); }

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
