/*
 * Hands the platform the suite's own folder names in one call.
 */
#include "identity/folders_for_tests.h"

#include "suite/identity.h"

namespace suite {

void NameFoldersForTests() { platform::UseFolderNames(Folders()); }

}  // namespace suite
