// The main of the window tests: brings up a private X display and the toolkit before the first
// test runs (and not when the tests are only being listed).
#include <gtest/gtest.h>

#include <memory>

#include <gtkmm/main.h>

#include "tests/support/XServer.h"

namespace folianto {

namespace {

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        server = std::make_unique<XServer>();
        setToolkitEnvironment(server->display());
        static char name[] = "test";
        static char* args[] = {name, nullptr};
        int argc = 1;
        char** argv = args;
        kit = std::make_unique<Gtk::Main>(argc, argv, true);
    }
    void TearDown() override {
        kit.reset();
        server.reset();
    }

private:
    std::unique_ptr<XServer> server;
    std::unique_ptr<Gtk::Main> kit;
};

} // namespace

}  // namespace folianto

using namespace folianto;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
    return RUN_ALL_TESTS();
}
