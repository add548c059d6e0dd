// Disc images for the drive driver, written here the ways burning tools
// write them (a CUE sheet with a data track or a hidden first track, a
// cdrdao TOC file with CD-Text), and a handle that puts a drive's bad days
// between the driver and libcdio.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "cdaudio/engine/engine.h"
#include "cdaudio/server/audio_output.h"
#include "cdaudio/server/cdio_access.h"
#include "cdaudio/server/cdio_driver.h"
#include "cdaudio/server/renderer.h"

namespace cdaudio::testing {

inline std::vector<int16_t> NoiseSectors(uint32_t sectors, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int16_t> samples(static_cast<size_t>(sectors) * kSamplesPerFrame * 2);
    for (auto& s : samples) s = static_cast<int16_t>(rng());
    return samples;
}

inline std::string LittleEndian(const std::vector<int16_t>& samples) {
    std::string bytes(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        auto v = static_cast<uint16_t>(samples[i]);
        bytes[i * 2] = static_cast<char>(v & 0xFF);
        bytes[i * 2 + 1] = static_cast<char>(v >> 8);
    }
    return bytes;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string Msf(uint32_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / kFramesPerMinute, frames / kFramesPerSecond % 60,
                  frames % kFramesPerSecond);
    return text;
}

// A folder of its own for each test, removed after it.
class ImageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("cdio-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // One BIN of raw sectors: `data` sectors of a data track (zeros), then
    // audio tracks of the given lengths; the sheet names them.
    struct Sheet {
        std::filesystem::path cue;
        std::vector<int16_t> audio;  // every audio sector of the bin, in order
    };
    Sheet WriteCue(const std::string& name, uint32_t dataSectors, std::vector<uint32_t> audioLengths,
                   uint32_t hiddenSectors = 0) {
        Sheet sheet{dir / (name + ".cue"), {}};
        std::string bin(static_cast<size_t>(dataSectors) * kBytesPerFrame, '\0');
        std::string cue = "FILE \"" + name + ".bin\" BINARY\n";
        uint32_t frame = 0, number = 1;
        if (dataSectors) {
            cue += "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
            frame = dataSectors;
            number = 2;
        }
        uint32_t seed = 7;
        for (uint32_t length : audioLengths) {
            char header[32];
            std::snprintf(header, sizeof header, "  TRACK %02u AUDIO\n", number);
            cue += header;
            if (number == 1 && hiddenSectors) {
                cue += "    INDEX 00 00:00:00\n";
                length += hiddenSectors;
            }
            cue += "    INDEX 01 " + Msf(frame + (number == 1 ? hiddenSectors : 0)) + "\n";
            auto samples = NoiseSectors(length, seed++);
            bin += LittleEndian(samples);
            sheet.audio.insert(sheet.audio.end(), samples.begin(), samples.end());
            frame += length;
            ++number;
        }
        WriteText(dir / (name + ".bin"), bin);
        WriteText(sheet.cue, cue);
        return sheet;
    }

    // A cdrdao TOC file of audio tracks with CD-Text for the disc and each
    // track. libcdio reads the language map only when it is on one line, and
    // takes a relative FILE name from the working folder, not the sheet's.
    std::filesystem::path WriteToc(const std::string& name, std::vector<uint32_t> lengths, const std::string& album,
                                   const std::string& artist, const std::vector<std::string>& titles) {
        std::string bin, toc = "CD_DA\n\nCD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n  LANGUAGE 0 {\n    TITLE \"" +
                                   album + "\"\n    PERFORMER \"" + artist + "\"\n  }\n}\n";
        uint32_t offset = 0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            bin += LittleEndian(NoiseSectors(lengths[i], static_cast<uint32_t>(20 + i)));
            toc += "\nTRACK AUDIO\nCD_TEXT {\n  LANGUAGE 0 {\n    TITLE \"" + titles[i] + "\"\n  }\n}\nFILE \"" + (dir / name).string() +
                   ".bin\" " + Msf(offset) + " " + Msf(lengths[i]) + "\n";
            offset += lengths[i];
        }
        WriteText(dir / (name + ".bin"), bin);
        WriteText(dir / (name + ".toc"), toc);
        return dir / (name + ".toc");
    }

    std::filesystem::path dir;
};

// A disc image in a drive's place, with what goes wrong with real drives:
// sectors that do not read, reads that hang until released, the disc pulled
// out, the tray opened by hand, a damaged table of contents, another disc
// put in, a device the user may not open.
class FaultyAccess : public CdioAccess {
public:
    explicit FaultyAccess(std::string image) : image_(ImageAccess(std::move(image))) {}

    const std::string& Name() const override { return name_.empty() ? image_->Name() : name_; }
    bool IsImage() const override { return false; }
    int CheckAccess() const override { return denied ? denied : image_->CheckAccess(); }
    CdIo_t* Open() override {
        std::lock_guard lock(mutex_);
        ++opens;
        return pulled ? nullptr : image_->Open();
    }
    RawToc ReadToc(CdIo_t* cdio) override {
        RawToc toc = image_->ReadToc(cdio);
        if (damageToc && toc.starts.size() > 1) toc.starts[1] = toc.leadOut + 10;
        return toc;
    }
    long ReadAudio(const SectorReader& read, void* buffer, lsn_t first, long count) override {
        {
            std::unique_lock lock(mutex_);
            ++reading;
            released_.wait(lock, [&] { return !hold; });
            --reading;
            if (pulled) return -1;
            for (lsn_t s = first; s < first + count; ++s)
                if (s >= badFrom && s < badTo) return -1;
        }
        return read(buffer, first, count);
    }
    bool MediaChanged(CdIo_t*) override { return changed.exchange(false); }
    bool TrayOpen(CdIo_t*) override { return trayOpen; }
    bool MoveTray(bool open) override {
        trayOpen = open;
        return true;
    }
    bool SetSpeed(CdIo_t*, int speed) override {
        std::lock_guard lock(mutex_);
        speeds.push_back(speed);
        return true;
    }

    void SetName(std::string name) { name_ = std::move(name); }
    // Another disc put in: the drive says its media changed.
    void Insert(std::string image) {
        std::lock_guard lock(mutex_);
        image_ = ImageAccess(std::move(image));
        pulled = false;
        changed = true;
    }
    void Pull() {
        std::lock_guard lock(mutex_);
        pulled = true;
        changed = true;
    }
    void Hold(bool on) {
        std::lock_guard lock(mutex_);
        hold = on;
        if (!on) released_.notify_all();
    }
    void BadSectors(lsn_t from, lsn_t to) {
        std::lock_guard lock(mutex_);
        badFrom = from;
        badTo = to;
    }
    int Reading() {
        std::lock_guard lock(mutex_);
        return reading;
    }
    std::vector<int> Speeds() {
        std::lock_guard lock(mutex_);
        return speeds;
    }

    std::atomic<bool> trayOpen{false}, changed{false}, damageToc{false};
    int denied = 0;
    int opens = 0;

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::shared_ptr<CdioAccess> image_;
    std::string name_;
    bool pulled = false, hold = false;
    lsn_t badFrom = -1, badTo = -1;
    int reading = 0;
    std::vector<int> speeds;
};

// The device server's view of a drive, on a manual clock: the engine, the
// audio it plays into a capture, the notifications it sends, and the poll
// that hands the driver's media to the engine.
class DriveRig : private EngineEvents {
public:
    explicit DriveRig(Driver& driver) : engine_(*this), driver_(driver) { Poll(); }

    void Poll() { engine_.SetMedia(driver_.Media()); }
    void Advance(uint64_t ms) {
        now_ += ms;
        engine_.AdvanceTo(now_);
    }
    DWORD Open() {
        MCI_OPEN_PARMS open{};
        open.lpstrDeviceType = "cdaudio";
        EXPECT_EQ(engine_.Command(0, MCI_OPEN, MCI_OPEN_TYPE, &open), 0u);
        instance_ = open.wDeviceID;
        MCI_SET_PARMS set{};
        set.dwTimeFormat = MCI_FORMAT_TMSF;
        engine_.Command(instance_, MCI_SET, MCI_SET_TIME_FORMAT, &set);
        return instance_;
    }
    DWORD PlayTrack(uint32_t track) {
        MCI_PLAY_PARMS play{};
        play.dwCallback = 1;
        play.dwFrom = MCI_MAKE_TMSF(track, 0, 0, 0);
        play.dwTo = MCI_MAKE_TMSF(track + 1, 0, 0, 0);
        DWORD flags = MCI_FROM | MCI_NOTIFY;
        if (track < engine_.Media().toc.TrackCount()) flags |= MCI_TO;
        return engine_.Command(instance_, MCI_PLAY, flags, &play);
    }
    DWORD Mode() const { return engine_.Mode(); }
    std::vector<int16_t> Heard() const { return output_.Samples(); }
    std::vector<WPARAM> notes;
    bool concealed = false;

private:
    void Notify(UINT, HWND, WPARAM code) override { notes.push_back(code); }
    void Played(uint32_t from, uint32_t to, DWORD volume) override {
        Renderer renderer(driver_, output_);
        if (!renderer.Render(from, to, volume)) concealed = true;
    }
    void TrayRequested(bool) override {}

    Engine engine_;
    Driver& driver_;
    CaptureOutput output_;
    uint64_t now_ = 0;
    UINT instance_ = 0;
};

}  // namespace cdaudio::testing
