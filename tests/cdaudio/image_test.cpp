// A CUE/BIN disc image written by our own writer, played to the WAV output:
// the table of contents, exact samples, per-channel volume; and bad images
// and sim files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "cdaudio/server/audio_output.h"
#include "cdaudio/server/renderer.h"
#include "cdaudio/testing/image_writer.h"
#include "cdaudio/testing/test_drive.h"

namespace cdaudio {
namespace {

class CdAudioImage : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("cdaudio-image-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Three tracks of noise with lengths that are not whole sectors, and pregaps.
        std::mt19937 rng(4);
        std::vector<ImageTrack> tracks;
        for (double seconds : {1.3, 2.01, 1.5}) {
            ImageTrack track;
            track.samples.resize(static_cast<size_t>(seconds * kSampleRate) * 2);
            for (auto& s : track.samples) s = static_cast<int16_t>(rng());
            track.pregapFrames = tracks.empty() ? 0 : 30;
            tracks.push_back(std::move(track));
        }
        std::string error;
        ASSERT_TRUE(WriteCueBin(dir / "disc.cue", tracks, &error)) << error;
    }
    void TearDown() override {
        UninstallDrive();
        std::filesystem::remove_all(dir);
    }

    // The image's own samples for sectors [from, to).
    std::vector<int16_t> ImageSamples(uint32_t from, uint32_t to) {
        std::ifstream bin(dir / "disc.bin", std::ios::binary);
        bin.seekg(static_cast<std::streamoff>(from) * kBytesPerFrame);
        std::vector<uint8_t> bytes(static_cast<size_t>(to - from) * kBytesPerFrame);
        bin.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::vector<int16_t> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(bytes[i * 2] | (bytes[i * 2 + 1] << 8));
        return samples;
    }

    // Plays track 2 alone at a volume and returns what the WAV output holds.
    std::vector<int16_t> PlayTrackTwo(DWORD volume, const std::string& wavName) {
        DriveConfig config = DriveConfig::Image((dir / "disc.cue").string(), DriveConfig::Output::Wav);
        config.wavFile = (dir / wavName).string();
        auto drive = InstallLocalDrive(config);
        EXPECT_EQ(drive->LoadError(), "");
        EXPECT_EQ(auxSetVolume(0, volume), MMSYSERR_NOERROR);
        MCI_OPEN_PARMS open;
        open.lpstrDeviceType = "cdaudio";
        EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_WAIT, &open), 0u);
        MCI_PLAY_PARMS play;
        play.dwFrom = 2;
        play.dwTo = 3;
        EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_FROM | MCI_TO, &play), 0u);
        for (uint64_t now = 0; now <= 5000; now += 40) drive->AdvanceTo(now);
        EXPECT_EQ(drive->Mode(), MCI_MODE_STOP);
        std::vector<int16_t> samples;
        std::string error;
        EXPECT_TRUE(ReadWav(config.wavFile, &samples, &error)) << error;
        range = {drive->Position() & 0xFF, 0};
        UninstallDrive();
        return samples;
    }

    std::filesystem::path dir;
    std::pair<DWORD, DWORD> range;
};

TEST_F(CdAudioImage, TableOfContentsCountsTheNextPregapIntoATrack) {
    auto loaded = OpenImageDriver((dir / "disc.cue").string());
    ASSERT_TRUE(loaded.driver) << loaded.error;
    Toc toc = loaded.driver->Media().toc;
    ASSERT_EQ(toc.TrackCount(), 3u);
    EXPECT_EQ(toc.tracks[0].start, 0u);
    EXPECT_EQ(toc.tracks[0].length, 98u + 30u);  // 1.3 s rounded up to sectors, then track 2's pregap
    EXPECT_EQ(toc.tracks[1].start, 128u);
    EXPECT_EQ(toc.tracks[2].length, 113u);
}

TEST_F(CdAudioImage, PlayedRangeIsWrittenExactlyAtFullVolume) {
    auto played = PlayTrackTwo(0xFFFFFFFF, "full.wav");
    EXPECT_EQ(range.first, 3u);  // stopped at the start of track 3
    auto expected = ImageSamples(128, 128 + 151 + 30);
    ASSERT_EQ(played.size(), expected.size());
    EXPECT_TRUE(played == expected);
}

TEST_F(CdAudioImage, EachChannelIsScaledByItsLevel) {
    auto expected = ImageSamples(128, 128 + 151 + 30);
    for (auto [left, right] : {std::pair<WORD, WORD>{7, 12}, {15, 0}, {1, 8}}) {
        WORD l = static_cast<WORD>(left * 0x1111), r = static_cast<WORD>(right * 0x1111);
        auto played = PlayTrackTwo(MAKELONG(l, r), "level.wav");
        ASSERT_EQ(played.size(), expected.size());
        size_t wrong = 0;
        for (size_t i = 0; i < played.size(); ++i) {
            int32_t level = (i % 2 ? right : left) * 0x1111;
            if (played[i] != static_cast<int16_t>(expected[i] * level / 0xFFFF)) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << left << "/" << right;
    }
}

// The WAV output grows in place, so it is never opened through a link (one
// planted in a shared folder would send the audio over someone's file) and
// never waits on a FIFO.
TEST(CdAudioBadInput, TheWavOutputIsWrittenOnlyAsARegularFile) {
    auto dir = std::filesystem::temp_directory_path() / ("cdaudio-wav-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "victim") << "private";
    std::filesystem::create_symlink(dir / "victim", dir / "link.wav");
    ASSERT_EQ(::mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.wav");
    const std::pair<const char*, const char*> cases[] = {
        {"link.wav", "is a symbolic link"}, {"fifo.wav", "is not a regular file"}, {"folder.wav", "folder.wav"}};
    for (const auto& [name, mentions] : cases) {
        std::string error;
        EXPECT_FALSE(WavOutput::Create(dir / name, &error)) << name;
        EXPECT_NE(error.find(mentions), std::string::npos) << error;
    }
    std::ifstream victim(dir / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "private");
    std::string error;
    EXPECT_TRUE(WavOutput::Create(dir / "fresh.wav", &error)) << error;
    EXPECT_EQ(std::filesystem::file_size(dir / "fresh.wav"), 44u);
    std::filesystem::remove_all(dir);
}

TEST(CdAudioBadInput, MissingOrMalformedImagesAndSimFilesGiveAClearError) {
    auto dir = std::filesystem::temp_directory_path() / ("cdaudio-bad-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    struct Case {
        DriveConfig config;
        const char* mentions;
    };
    DriveConfig sim;
    sim.driver = DriveConfig::Kind::Sim;
    auto simFile = [&](const char* name, const std::string& text) {
        DriveConfig c = sim;
        c.sim = write(name, text);
        return c;
    };
    DriveConfig missingSim = sim;
    missingSim.sim = (dir / "none.sim").string();
    const Case cases[] = {
        {DriveConfig::Image((dir / "none.cue").string()), "not found"},
        {DriveConfig::Image(write("garbage.cue", "this is \x01 not a cue sheet\nTRACK 99 WHAT\n")), "garbage.cue"},
        {DriveConfig::Image(write("nobin.cue", "FILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n")), "nobin.cue"},
        {missingSim, "cannot open"},
        {simFile("bad1.sim", "track 4:99\n"), "line 1"},
        {simFile("bad2.sim", "track 1:00\ntray sideways\n"), "line 2"},
        {simFile("bad3.sim", "unreadable 3 0:00 0:01\n"), "line 1"},
        {simFile("bad4.sim", "sound loud\n"), "line 1"},
        {simFile("empty.sim", "# nothing\n"), "at least one track"},
    };
    for (const auto& c : cases) {
        auto drive = InstallLocalDrive(c.config);
        EXPECT_NE(drive->LoadError().find(c.mentions), std::string::npos) << drive->LoadError();
        MCI_OPEN_PARMS open;
        open.lpstrDeviceType = "cdaudio";
        EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_WAIT, &open), MCIERR_CANNOT_LOAD_DRIVER);
    }
    UninstallDrive();
    std::filesystem::remove_all(dir);
}

TEST(CdAudioDrive, RealDriveReportsItsDisc) {
    auto device = FindFirstDrive();
    if (!device) GTEST_SKIP() << "no CD-ROM drive on this machine";
    auto loaded = OpenDriveDriver(*device);
    ASSERT_TRUE(loaded.driver) << loaded.error;
    MediaSnapshot media = loaded.driver->Media();
    if (!media.ready) GTEST_SKIP() << "no disc in " << *device;
    EXPECT_GT(media.toc.TrackCount(), 0u);
    EXPECT_GT(media.toc.Length(), 0u);
}

}  // namespace
}  // namespace cdaudio
