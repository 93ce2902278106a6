// The shell's own render under a clear colour that the class brush cannot
// pass for: only glClear paints the frame (0.2, 0.4, 0.6).
#include "TALOWinApp.h"

namespace {

class ColouredApp : public TALO::Vistel::TALOWinApp {
public:
    explicit ColouredApp(HINSTANCE instance) : TALOWinApp(instance) {}

protected:
    void onInit() override
    {
        TALOWinApp::onInit();
        glClearColor(0.2f, 0.4f, 0.6f, 1);
    }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    ColouredApp app(hInstance);
    return -app.run(640, 480);
}
