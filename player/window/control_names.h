// The words a screen reader says for the player's controls that show a
// picture or a bare number instead of a word.
#pragma once
#include <span>

#include "platform/control_names.h"

namespace player {

std::span<const ControlName> MainWindowNames();
std::span<const ControlName> InfoEditorNames();
std::span<const ControlName> VolumePanelNames();
std::span<const ControlName> AboutBoxNames();

}  // namespace player
