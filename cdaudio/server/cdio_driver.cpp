#include "cdaudio/server/cdio_driver.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <cstring>

#include "cdaudio/server/cd_text_packs.h"
#include <mutex>

namespace cdaudio {
namespace {

// libcdio reports problems through one global log handler; keep the last
// message so an open failure can say why, instead of writing to stderr.
std::mutex logMutex;
std::string lastLog;

void QuietLog(cdio_log_level_t level, const char* message) {
    if (level < CDIO_LOG_WARN) return;
    std::lock_guard lock(logMutex);
    lastLog = message ? message : "";
}

std::string TakeLog() {
    std::lock_guard lock(logMutex);
    std::string text = lastLog;
    lastLog.clear();
    return text;
}

void InstallLogHandler() {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(QuietLog); });
}

std::optional<Toc> ReadToc(CdIo_t* cdio, std::string* error) {
    track_t first = cdio_get_first_track_num(cdio);
    track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 || count > 99) {
        *error = "no readable table of contents";
        return std::nullopt;
    }
    Toc toc;
    for (track_t i = first; i < first + count; ++i) {
        lsn_t start = cdio_get_track_lsn(cdio, i);
        if (start == CDIO_INVALID_LSN || start < 0) break;
        toc.tracks.push_back({static_cast<uint32_t>(start), 0, cdio_get_track_format(cdio, i) == TRACK_FORMAT_AUDIO, false});
    }
    lsn_t leadOut = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (toc.tracks.size() != count || leadOut == CDIO_INVALID_LSN) {
        *error = "damaged table of contents";
        return std::nullopt;
    }
    for (size_t i = 0; i < toc.tracks.size(); ++i) {
        int64_t end = i + 1 < toc.tracks.size() ? toc.tracks[i + 1].start : leadOut;
        if (end <= toc.tracks[i].start) {
            *error = "track " + std::to_string(i + 1) + " has no sectors";
            return std::nullopt;
        }
        toc.tracks[i].length = static_cast<uint32_t>(end - toc.tracks[i].start);
    }
    return toc;
}

// The disc's CD-Text as the drive reads it from the lead-in. The drive puts
// a 4-byte header in front of the packs, whose first two bytes give the
// length of what follows them.
std::optional<CdText> ReadCdText(CdIo_t* cdio) {
    uint8_t* raw = cdio_get_cdtext_raw(cdio);
    if (!raw) return std::nullopt;
    size_t length = static_cast<size_t>(raw[0] << 8 | raw[1]) + 2;
    auto text = length > 4 ? DecodeCdTextPacks(raw + 4, length - 4) : std::nullopt;
    cdio_free(raw);
    return text;
}

// Reads audio through cdio-paranoia, keeping its read position so that
// consecutive reads stream without a seek.
class ParanoiaReader {
public:
    bool Open(CdIo_t* cdio, std::string* error) {
        drive_ = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
        if (!drive_ || cdio_cddap_open(drive_) != 0) {
            *error = "audio extraction is not possible on this disc";
            return false;
        }
        paranoia_ = cdio_paranoia_init(drive_);
        cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        return true;
    }
    ~ParanoiaReader() { Close(); }
    void Close() {
        if (paranoia_) cdio_paranoia_free(paranoia_);
        if (drive_) cdio_cddap_close_no_free_cdio(drive_);
        paranoia_ = nullptr;
        drive_ = nullptr;
    }

    bool Read(uint32_t frame, uint32_t count, int16_t* samples) {
        if (frame != next_) cdio_paranoia_seek(paranoia_, static_cast<int32_t>(frame), SEEK_SET);
        bool clean = true;
        for (uint32_t i = 0; i < count; ++i) {
            concealed = false;
            int16_t* sector = cdio_paranoia_read_limited(paranoia_, Callback, kRetries);
            int16_t* out = samples + static_cast<size_t>(i) * kSamplesPerFrame * 2;
            if (sector) std::memcpy(out, sector, kBytesPerFrame);
            else std::memset(out, 0, kBytesPerFrame);
            clean = clean && sector && !concealed;
        }
        next_ = frame + count;
        return clean;
    }

private:
    static constexpr int kRetries = 3;  // give up on a bad sector quickly rather than stall
    static inline thread_local bool concealed = false;
    static void Callback(long, paranoia_cb_mode_t mode) {
        if (mode == PARANOIA_CB_SKIP || mode == PARANOIA_CB_READERR) concealed = true;
    }
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* paranoia_ = nullptr;
    uint32_t next_ = UINT32_MAX;
};

class DriveDriver : public Driver {
public:
    explicit DriveDriver(std::string device) : device_(std::move(device)) {}
    ~DriveDriver() override { CloseHandle(); }

    MediaSnapshot Media() override {
        std::lock_guard lock(mutex_);
        if (!cdio_ || cdio_get_media_changed(cdio_) == 1) Reopen();
        MediaSnapshot media;
        media.canEject = true;
        media.trayOpen = cdio_ && mmc_get_tray_status(cdio_) == 1;
        media.ready = !media.trayOpen && ready_;
        if (media.ready) {
            media.toc = toc_;
            media.text = text_;
        }
        return media;
    }
    bool SetTray(bool open) override {
        std::lock_guard lock(mutex_);
        CloseHandle();
        bool ok = open ? cdio_eject_media_drive(device_.c_str()) == DRIVER_OP_SUCCESS
                       : cdio_close_tray(device_.c_str(), nullptr) == DRIVER_OP_SUCCESS;
        Reopen();
        return ok;
    }
    bool ReadAudio(uint32_t frame, uint32_t count, int16_t* samples) override {
        std::lock_guard lock(mutex_);
        if (!ready_) {
            std::memset(samples, 0, static_cast<size_t>(count) * kBytesPerFrame);
            return false;
        }
        return reader_.Read(frame, count, samples);
    }
    std::string Describe() const override { return "CD-ROM drive " + device_; }

private:
    void CloseHandle() {
        reader_.Close();
        if (cdio_) cdio_destroy(cdio_);
        cdio_ = nullptr;
        ready_ = false;
    }
    void Reopen() {
        CloseHandle();
        cdio_ = cdio_open(device_.c_str(), DRIVER_DEVICE);
        if (!cdio_) return;
        std::string error;
        auto toc = ReadToc(cdio_, &error);
        ready_ = toc && reader_.Open(cdio_, &error);
        if (ready_) toc_ = *toc;
        text_ = ready_ ? ReadCdText(cdio_) : std::nullopt;
    }

    std::mutex mutex_;
    std::string device_;
    CdIo_t* cdio_ = nullptr;
    Toc toc_;
    std::optional<CdText> text_;
    bool ready_ = false;
    ParanoiaReader reader_;
};

}  // namespace

DriverResult OpenDriveDriver(const std::string& devicePath) {
    InstallLogHandler();
    std::string device = devicePath;
    if (device.empty()) device = FindFirstDrive().value_or("");
    if (device.empty()) return {nullptr, "no CD-ROM drive found"};
    TakeLog();
    CdIo_t* probe = cdio_open(device.c_str(), DRIVER_DEVICE);
    if (!probe) {
        std::string why = TakeLog();
        return {nullptr, "cannot open CD-ROM drive \"" + device + "\"" + (why.empty() ? "" : ": " + why)};
    }
    cdio_destroy(probe);
    return {std::make_unique<DriveDriver>(device), {}};
}

std::optional<std::string> FindFirstDrive() {
    InstallLogHandler();
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    std::optional<std::string> first;
    if (devices && devices[0]) first = devices[0];
    cdio_free_device_list(devices);
    return first;
}

}  // namespace cdaudio
