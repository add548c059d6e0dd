// Flags the whole saver shares: the window's input rules read them, the
// unlock prompt sets them, the picture shows one of them.
#pragma once

namespace saver {

// While true, the next pointer move away from the start position is
// swallowed instead of ending the saver. Set when the saver window is made
// and whenever an unlock prompt goes away.
inline bool IgnoreFirstMove = false;

// Set whenever an unlock prompt goes away, whatever its outcome, and never
// cleared: the picture then says "Password violation".
inline bool PasswordViolation = false;

}  // namespace saver
