// The X error trap on two connections of its own: it takes the errors of its
// display as the call's, passes those of any other display on, and leaves the
// handler it found in place.
#include <gtest/gtest.h>

#include "x11_error_trap.h"

#include <cstdlib>
#include <cstring>

namespace {

int errorsPassedOn = 0;
int countingHandler(Display*, XErrorEvent*)
{
    ++errorsPassedOn;
    return 0;
}

class ErrorTrap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server";
        trapped = XOpenDisplay(nullptr);
        other = XOpenDisplay(nullptr);
        ASSERT_TRUE(trapped && other);
        errorsPassedOn = 0;
        XSetErrorHandler(countingHandler);
    }

    void TearDown() override
    {
        EXPECT_EQ(XSetErrorHandler(nullptr), &countingHandler) << "the handler found is put back";
        for (Display* display : {trapped, other})
            if (display)
                XCloseDisplay(display);
    }

    // A request that fails on the server: BadWindow, the window being gone.
    static void mapGoneWindow(Display* display)
    {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(display, window);
        XMapWindow(display, window);
    }

    Display* trapped = nullptr;
    Display* other = nullptr;
};

TEST_F(ErrorTrap, TakesTheFirstErrorOfItsDisplayAsTheCallsFailure)
{
    winport::XErrorTrap trap(trapped);
    mapGoneWindow(trapped);
    XFreePixmap(trapped, XCreatePixmap(trapped, DefaultRootWindow(trapped), 1, 1, 1) + 1000);
    EXPECT_TRUE(trap.failed());
    EXPECT_EQ(std::strncmp(trap.firstError(), "BadWindow", 9), 0) << trap.firstError();
    EXPECT_EQ(errorsPassedOn, 0);
}

TEST_F(ErrorTrap, PassesTheErrorsOfAnotherDisplayOn)
{
    winport::XErrorTrap trap(trapped);
    mapGoneWindow(other);
    XSync(other, False);
    EXPECT_EQ(errorsPassedOn, 1);
    EXPECT_FALSE(trap.failed());
    EXPECT_STREQ(trap.firstError(), "");
}

}  // namespace
