// The demo disc ships as a CUE sheet with a FLAC file made from the CUE/BIN
// image the writer produces: played through the image driver, both must be
// the same disc, sample for sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cdaudio/server/image_driver.h"
#include "cdaudio/testing/image_writer.h"
#include "tools/demodisc/flac_image.h"

namespace {

namespace fs = std::filesystem;
using cdaudio::kSamplesPerFrame;

class FlacImage : public ::testing::Test {
public:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("demodisc-flac-" + std::to_string(::getpid()));
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "flac");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Loud noise that ends in the middle of a sector, with a pregap before
    // the second track: every byte of it counts.
    static std::vector<cdaudio::ImageTrack> Tracks() {
        std::vector<cdaudio::ImageTrack> tracks(2);
        uint32_t seed = 12345;
        for (size_t t = 0; t < tracks.size(); ++t) {
            tracks[t].samples.resize(kSamplesPerFrame * 2 * (40 + 13 * t) + 2 * 301);
            for (auto& sample : tracks[t].samples) {
                seed = seed * 1664525 + 1013904223;
                sample = static_cast<int16_t>(seed >> 16);
            }
            tracks[t].title = "Piece " + std::to_string(t + 1);
        }
        tracks[1].pregapFrames = 75;
        return tracks;
    }

    static std::vector<int16_t> ReadAll(cdaudio::Driver& driver, uint32_t frames) {
        std::vector<int16_t> samples(static_cast<size_t>(frames) * kSamplesPerFrame * 2);
        EXPECT_TRUE(driver.ReadAudio(0, frames, samples.data()));
        return samples;
    }

    fs::path dir;
};

TEST_F(FlacImage, PlaysTheSameDiscAsTheBinItWasMadeFrom) {
    const auto tracks = Tracks();
    const cdaudio::CdTextFields disc{"Test Disc", "Test Players", ""};
    std::string error;
    ASSERT_TRUE(cdaudio::WriteCueBin(dir / "bin" / "disc.cue", tracks, &error, disc)) << error;
    ASSERT_TRUE(cdaudio::WriteCueBin(dir / "flac" / "disc.cue", tracks, &error, disc)) << error;
    ASSERT_TRUE(demodisc::ConvertToFlac(dir / "flac" / "disc.cue", &error)) << error;

    EXPECT_FALSE(fs::exists(dir / "flac" / "disc.bin"));
    EXPECT_LT(fs::file_size(dir / "flac" / "disc.flac"), fs::file_size(dir / "bin" / "disc.bin"));
    std::ostringstream sheet;
    sheet << std::ifstream(dir / "flac" / "disc.cue").rdbuf();
    EXPECT_NE(sheet.str().find("FILE \"disc.flac\" WAVE\n"), std::string::npos) << sheet.str();

    auto bin = cdaudio::OpenImageDriver((dir / "bin" / "disc.cue").string());
    auto flac = cdaudio::OpenImageDriver((dir / "flac" / "disc.cue").string());
    ASSERT_TRUE(bin.driver) << bin.error;
    ASSERT_TRUE(flac.driver) << flac.error;
    const auto media = bin.driver->Media();
    EXPECT_EQ(flac.driver->Media(), media);
    const uint32_t frames = media.toc.LeadOut();
    EXPECT_EQ(ReadAll(*flac.driver, frames), ReadAll(*bin.driver, frames));
}

TEST_F(FlacImage, ASheetThatDoesNotNameItsBinIsLeftAsItWas) {
    std::ofstream(dir / "flac" / "disc.cue") << "FILE \"other.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    std::ofstream(dir / "flac" / "disc.bin") << std::string(2352, '\0');
    std::string error;
    EXPECT_FALSE(demodisc::ConvertToFlac(dir / "flac" / "disc.cue", &error));
    EXPECT_NE(error.find("disc.bin"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(dir / "flac" / "disc.bin"));
    EXPECT_FALSE(fs::exists(dir / "flac" / "disc.flac"));
}

}  // namespace
