#include "weston_environment.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace talo::test {
namespace {

std::unique_ptr<Weston> running;

class OnWeston : public testing::Environment {
public:
    void SetUp() override
    {
        running = std::make_unique<Weston>(WestonOptions{1024, 768, true});
        ASSERT_TRUE(running->running()) << "the cases need weston";
        for (const std::string& variable : running->environment()) {
            const std::size_t equals = variable.find('=');
            if (equals == std::string::npos)
                unsetenv(variable.c_str());
            else
                setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
        setenv("WINPORT_BACKEND", "wayland", 1);
    }
    void TearDown() override { running.reset(); }
};

}  // namespace

testing::Environment* westonForProcess() { return new OnWeston; }

Weston* processWeston() { return running.get(); }

}  // namespace talo::test
