// The shell run as it is, without a derived class: a black window.
#include "TALOWinApp.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    TALO::Vistel::TALOWinApp app(hInstance);
    return -app.run(640, 480);
}
