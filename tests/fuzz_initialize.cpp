// Before libFuzzer's first input: the suite's folder names, as the programs
// set them.
#include "identity/folders_for_tests.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    suite::NameFoldersForTests();
    return 0;
}
