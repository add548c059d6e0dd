// The services in place: the desktop's own unless a harness put others.
#include "platform/qt/internal.h"
#include "platform/services.h"

namespace platform {
namespace {
Services installed;
}  // namespace

Services UseServices(const Services& services) {
    Services before = installed;
    installed = services;
    return before;
}

Clock& CurrentClock() { return installed.clock ? *installed.clock : detail::SystemClock(); }
DesktopDialogs& CurrentDialogs() { return installed.dialogs ? *installed.dialogs : detail::ToolkitDialogs(); }
bool SessionBusOffered() { return installed.sessionBus; }

}  // namespace platform
