#include "cdaudio/server/drive_list.h"

#include <cdio/cdio.h>

#include "cdaudio/server/cdio_access.h"

namespace cdaudio {
namespace {

std::string Trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

DriveEntry Describe(const std::string& device) {
    DriveEntry entry{device, {}, {}, false, false};
    auto access = DeviceAccess(device);
    if (access->CheckAccess() != 0) return entry;
    CdIo_t* cdio = access->Open();
    if (!cdio) return entry;
    cdio_hwinfo_t hw{};
    if (cdio_get_hwinfo(cdio, &hw)) {
        entry.vendor = Trimmed(hw.psz_vendor);
        entry.model = Trimmed(hw.psz_model);
    }
    RawToc toc = access->ReadToc(cdio);
    entry.disc = toc.count != CDIO_INVALID_TRACK && toc.count > 0;
    for (bool audio : toc.audio) entry.audio = entry.audio || audio;
    cdio_destroy(cdio);
    return entry;
}

}  // namespace

std::vector<DriveEntry> ListDrives() {
    std::vector<DriveEntry> drives;
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    for (char** d = devices; d && *d; ++d) drives.push_back(Describe(*d));
    cdio_free_device_list(devices);
    return drives;
}

std::optional<std::string> ChooseDrive(const std::vector<DriveEntry>& drives) {
    for (const auto& drive : drives)
        if (drive.audio) return drive.device;
    if (!drives.empty()) return drives.front().device;
    return std::nullopt;
}

}  // namespace cdaudio
