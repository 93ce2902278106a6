// A window system's connection of each thread that makes windows, as Win32
// keeps a window's messages on the thread that made it: opened on the
// thread's first call, closed once its thread has ended and nothing uses it
// any more (its windows, the GL API's holds for contexts that outlive them),
// by whichever thread lets the last use go.
#pragma once

#include "window_system.h"

#include <mutex>
#include <string>

namespace winport {

// What every connection counts; a connection derives from it.
struct ConnectionUses {
    int uses = 0;
    bool threadEnded = false;
};

// `Connection` derives from ConnectionUses; `open` makes one (nullptr with
// the reason in `whyNot`), `close` frees one that nothing uses.
template <typename Connection, Connection* (*open)(std::string& whyNot), void (*close)(Connection&)>
class ThreadConnections {
public:
    // The calling thread's connection, opened on its first call; nullptr
    // with the reason on that call, nullptr alone on later ones.
    static Connection* connect(std::string& whyNot)
    {
        if (current || attempted)
            return current;
        attempted = true;
        current = open(whyNot);
        return current;
    }
    // The calling thread's connection if it is open; never opens one.
    static Connection* existing() { return current; }

    static void use(Connection& c)
    {
        std::lock_guard<std::mutex> hold(lock());
        ++c.uses;
    }
    static void release(Connection& c)
    {
        bool last = false;
        {
            std::lock_guard<std::mutex> hold(lock());
            last = --c.uses == 0 && c.threadEnded;
        }
        if (last)
            close(c);
    }
    // The GL API's holds on a connection, as the seam names it.
    static void hold(const NativeDisplay& display) { use(*static_cast<Connection*>(display.connection)); }
    static void unhold(const NativeDisplay& display) { release(*static_cast<Connection*>(display.connection)); }
    // The calling thread has ended: its connection goes once nothing uses it.
    static void endThread()
    {
        Connection* c = current;
        current = nullptr;
        if (!c)
            return;
        bool unused = false;
        {
            std::lock_guard<std::mutex> hold(lock());
            c->threadEnded = true;
            unused = c->uses == 0;
        }
        if (unused)
            close(*c);
    }

private:
    static std::mutex& lock()
    {
        static std::mutex uses;
        return uses;
    }
    static inline thread_local Connection* current = nullptr;
    static inline thread_local bool attempted = false;
};

}  // namespace winport
