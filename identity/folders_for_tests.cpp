// Names the suite's folders before main(), for programs that are not one of
// the suite's own: tests, benchmarks and tools.
#include "suite/identity.h"

namespace {
[[maybe_unused]] const bool named = (platform::UseFolderNames(suite::Folders()), true);
}  // namespace
