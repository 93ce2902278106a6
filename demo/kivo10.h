// The skeletal animation demo: its frame (kivo10_frame.h) in a window of the
// application shell. The code is in main.cpp; this header is what the tests
// reach of it.
#pragma once

#include "TALOWinApp.h"
#include "kivo10_frame.h"

class Kivo10 : public TALO::Vistel::TALOWinApp, public Kivo10Frame {
public:
    explicit Kivo10(HINSTANCE instance);
    ~Kivo10() override = default;

protected:
    void render() override;
    // Passes every message on to TALOWinApp::events unchanged; kept as the
    // place where the demo would handle messages of its own.
    LRESULT events(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onInit() override;
};
