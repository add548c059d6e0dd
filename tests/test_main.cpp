// The main of every test program: the suite's folder names first, as the
// programs set them, then the tests.
#include <gtest/gtest.h>

#include "identity/folders_for_tests.h"

int main(int argc, char** argv) {
    suite::NameFoldersForTests();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
