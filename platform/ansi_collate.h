// The order in which the system sorts texts of the code page without regard
// to case (base/ansi_collate.h), under the window layer's names.
#pragma once
#include "base/ansi_collate.h"

namespace platform {
using base::AppendAnsiSortKey;
using base::CompareAnsiNoCase;
}  // namespace platform
