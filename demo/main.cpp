#include "kivo10.h"

Kivo10::Kivo10(HINSTANCE instance) : TALOWinApp(instance) {}

void Kivo10::onInit()
{
    TALOWinApp::onInit();
    setUpGl(width, height);
}

LRESULT Kivo10::events(UINT message, WPARAM wParam, LPARAM lParam)
{
    return TALOWinApp::events(message, wParam, lParam);
}

void Kivo10::render()
{
    drawFrame();
    SwapBuffers(hDC);
}

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    Kivo10 winApp(hInstance);
    // run gives 0, -1 (no window) or -2 (no OpenGL): the exit status tells
    // which, so a program that never showed its window does not report success.
    return -winApp.run(640, 480);
}
