// The growing buffer the list file is gathered in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "manager/huge_buffer.h"

namespace {

// Far past the room first asked for, every byte written stays where it was
// written, and bytes given back are taken again by the next extension.
TEST(HugeBuffer, KeepsItsBytesAcrossGrowthAndTakesBackWhatWasGivenBack) {
    manager::THugeBuffer buffer(10);
    std::string expected;
    for (int piece = 0; expected.size() < 9u * 1024 * 1024; ++piece) {
        std::string text = std::to_string(piece) + "\r\n";
        char* room = buffer.Extend(text.size() + 7);
        std::memcpy(room, text.data(), text.size());
        buffer.GiveBack(7);
        expected += text;
    }
    ASSERT_EQ(buffer.Size(), expected.size());
    EXPECT_EQ(std::string(buffer.Data(), buffer.Size()), expected);
}

}  // namespace
