// What a program does to use the shared CD drive: install the MCI and volume
// backends that forward each call to the per-user device server, which is
// started on the first MCI_OPEN when none runs and holds the one drive that
// every program shares. Most programs hold a SharedDriveGuard instead.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "cdaudio/wire/wire.h"
#include "platform/mci.h"

namespace cdaudio {

// Installs the MCI and volume backends that talk to the device server. The
// driver choice is read by the server from the platform settings.
void UseSharedDrive();

// A client of the server of its own, with its own connection and mirror, as
// another program would have one: for tests that need two programs in one
// process. The installed backends are not touched.
std::shared_ptr<platform::MciBackend> MakeSharedDrive();

// What the server runs (its process id, driver and output, or why the driver
// could not be loaded); nullopt when UseSharedDrive was not called or no
// server can be reached.
std::optional<ServerInfo> SharedDriveInfo();

// What an info's "output: " line says of sound that reaches no sound server,
// in a few words for a status line; empty when the sound goes where it should.
std::string InfoOutputProblem(const std::string& infoText);

// Removes whichever MCI and volume backends were installed, the shared
// drive's or a test's (the shared drive's connection closes once the
// platform lets go of it).
void UninstallDrive();

}  // namespace cdaudio
