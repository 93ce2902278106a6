// The demo in a window of this process: the projection is set once from the
// client size at start, and a resize moves only the viewport.
#include "kivo10.h"
#include "recording_app.h"
#include "window_size.h"
#include "xwin_client.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

namespace talo::test {
namespace {

// Each case starts as the first in the process did: the animation at its
// start, no window of the shell's, and an empty queue.
class DemoWindow : public testing::Test {
protected:
    void SetUp() override { animTime = 0; }
    void TearDown() override { demo.discardWindow(); }

    Recording<Kivo10> demo;
};

TEST_F(DemoWindow, ResizeKeepsTheProjectionAndMovesTheViewport)
{
    GLfloat atStart[16] = {};
    GLfloat afterResize[16] = {};
    GLfloat clearColour[4] = {};
    std::array<GLint, 4> viewportAfter{};
    bool resized = false;
    demo.onFrame = [&](int frame) {
        if (frame == 1) {
            glGetFloatv(GL_PROJECTION_MATRIX, atStart);
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
            xwin({"resize", findShellWindow(getpid()), "400", "300"});
        } else if (!resized && demo.width == 400 && demo.height == 300) {
            resized = true;
            glGetFloatv(GL_PROJECTION_MATRIX, afterResize);
            viewportAfter = decltype(demo)::viewport();
            demo.close();
        }
    };
    ASSERT_EQ(demo.run(windowWidth, windowHeight), 0);
    ASSERT_TRUE(resized);

    // The projection of the client area that onInit saw.
    const ClientSize client = clientSize();
    float expected[16] = {};
    Kivo10::perspective(45, static_cast<float>(client.width) / static_cast<float>(client.height), 0.1f, 100, expected);
    EXPECT_EQ(0, std::memcmp(atStart, expected, sizeof expected));
    EXPECT_EQ(0, std::memcmp(afterResize, expected, sizeof expected));
    EXPECT_EQ(viewportAfter, (std::array<GLint, 4>{0, 0, 400, 300}));

    EXPECT_EQ(clearColour[0], 0.35f);
    EXPECT_EQ(clearColour[1], 0.53f);
    EXPECT_EQ(clearColour[2], 0.7f);
    EXPECT_EQ(clearColour[3], 1.0f);
}

}  // namespace
}  // namespace talo::test
