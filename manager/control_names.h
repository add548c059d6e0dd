// The words a screen reader says for the manager's picture buttons and for
// the fields that have no label of their own.
#pragma once
#include <span>

#include "platform/control_names.h"

namespace manager {

std::span<const ControlName> MainWindowNames();
std::span<const ControlName> FindBoxNames();

}  // namespace manager
