// The arguments a program reads before the toolkit starts: the toolkit's own
// options, with their values, are left out as the toolkit leaves them out.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, TheToolkitsOptionsAndTheirValuesAreLeftOut) {
    struct Case {
        std::vector<const char*> argv;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {{"SORVSAVR", "-c"}, {"-c"}},
        {{"SORVSAVR", "-display", ":1", "/c"}, {"/c"}},
        {{"SORVSAVR", "--platform", "offscreen", "-sync", "-c", "x"}, {"-c", "x"}},
        {{"SORVSAVR", "-platform=xcb", "-window-id", "0x20"}, {"-window-id", "0x20"}},
        {{"SORVSAVR", "-root", "--", "-display"}, {"-root", "--", "-display"}},
        {{"SORVSAVR"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "none");
        EXPECT_EQ(platform::WithoutToolkitOptions(static_cast<int>(c.argv.size()), c.argv.data()), c.left);
    }
}

}  // namespace
