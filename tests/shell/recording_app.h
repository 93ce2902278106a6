// An application (the shell itself, or a class derived from it) that records
// its hooks and runs a test's script after every frame, with a deadline that
// closes it if the script never finishes.
#pragma once

#include "TALOWinApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace talo::test {

// Dispatches what the queue holds and returns the messages it took. Default
// processing validates what other clients' windows expose, so a WM_PAINT
// does not come back for ever; a queue that still never empties fails the
// case instead of hanging it.
inline std::vector<UINT> drainQueue()
{
    constexpr std::size_t limit = 10000;
    std::vector<UINT> taken;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        taken.push_back(msg.message);
        if (taken.size() == limit) {
            ADD_FAILURE() << "the queue still held messages after " << limit;
            break;
        }
        DispatchMessageW(&msg);
    }
    return taken;
}

template <class App>
class Recording : public App {
public:
    enum class Hook { init, render, event };
    struct Entry {
        Hook hook;
        UINT message;   // events only
        WPARAM wParam;  // events only
        int width;      // the members when the hook was entered
        int height;
    };

    // A loop that stops rendering never reaches the deadline check in render:
    // the process then ends on SIGALRM instead of hanging the test run.
    Recording() : App(GetModuleHandleW(nullptr)) { alarm(60); }

    // Called after each frame with the number of frames drawn so far.
    std::function<void(int frame)> onFrame;
    // Called at the start of onInit, before the shell's own.
    std::function<void()> atInit;

    std::vector<Entry> log;
    int frames = 0;

    // The loop is stopped with a posted WM_CLOSE once this much time has passed.
    std::chrono::seconds patience{15};
    bool ranOutOfTime = false;

    int countOf(Hook hook) const
    {
        int n = 0;
        for (const Entry& e : log)
            n += e.hook == hook;
        return n;
    }

    static std::array<GLint, 4> viewport()
    {
        std::array<GLint, 4> box{};
        glGetIntegerv(GL_VIEWPORT, box.data());
        return box;
    }

    void close() { PostMessageW(this->hWnd, WM_CLOSE, 0, 0); }

    // Hands a message straight to events, as the platform does for the
    // messages it sends.
    LRESULT deliver(UINT message, WPARAM wParam, LPARAM lParam) { return events(message, wParam, lParam); }

    // The shell never destroys its window, so it cannot unregister its class
    // either, and the loop leaves the WM_QUIT behind a posted WM_CLOSE queued.
    // A case ends with this so that the next one in the process starts as the
    // first did: no window, no class, an empty queue.
    void discardWindow()
    {
        this->destroyOpenGL();
        if (this->hWnd) {
            SetWindowLongPtrW(this->hWnd, GWLP_USERDATA, 0);
            DestroyWindow(this->hWnd);
            this->hWnd = nullptr;
        }
        // Without its window the class can go.
        this->destroyOpenGL();
        drainQueue();
    }

    using App::destroyOpenGL;
    using App::hDC;
    using App::height;
    using App::hRC;
    using App::hWnd;
    using App::width;

protected:
    void onInit() override
    {
        log.push_back({Hook::init, 0, 0, this->width, this->height});
        if (atInit)
            atInit();
        App::onInit();
    }

    void render() override
    {
        log.push_back({Hook::render, 0, 0, this->width, this->height});
        App::render();
        ++frames;
        if (onFrame)
            onFrame(frames);
        if (!ranOutOfTime && std::chrono::steady_clock::now() - started > patience) {
            ranOutOfTime = true;
            ADD_FAILURE() << "the test's script did not end the loop in time";
            close();
        }
    }

    LRESULT events(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        log.push_back({Hook::event, message, wParam, this->width, this->height});
        return App::events(message, wParam, lParam);
    }

private:
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

using RecordingApp = Recording<TALO::Vistel::TALOWinApp>;

}  // namespace talo::test
