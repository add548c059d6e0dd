// Disc images as ripping tools leave them: CUE sheets of every common shape
// against the table of contents a drive would report and the exact samples,
// and the errors a user sees for a sheet that cannot be played.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "tests/common/shell.h"
#include "cdaudio/server/cue_sheet.h"
#include "cdaudio/server/image_driver.h"
#include "cue_disc_fixture.h"

namespace cdaudio {
namespace {

using namespace cdaudio::testing;

class CueImage : public ::testing::Test {
public:
    void SetUp() override {
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() / ("cdaudio-cue-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Sheet(const std::string& name, const std::string& text) {
        WriteBytes(dir / name, text);
        return (dir / name).string();
    }

    std::unique_ptr<Driver> Load(const std::string& cue) {
        auto loaded = OpenImageDriver(cue);
        EXPECT_TRUE(loaded.driver) << loaded.error;
        return std::move(loaded.driver);
    }

    // Sectors [from, to) read in runs of `run`, as playback reads them.
    static Samples Read(Driver& driver, uint32_t from, uint32_t to, uint32_t run = 7) {
        Samples samples(static_cast<size_t>(to - from) * kSamplesPerFrame * 2);
        for (uint32_t at = from; at < to; at += run) {
            uint32_t count = std::min(run, to - at);
            EXPECT_TRUE(driver.ReadAudio(at, count, samples.data() + static_cast<size_t>(at - from) * kSamplesPerFrame * 2));
        }
        return samples;
    }
    static Samples Slice(const Samples& all, uint32_t from, uint32_t to) {
        return Samples(all.begin() + static_cast<long>(from) * kSamplesPerFrame * 2, all.begin() + static_cast<long>(to) * kSamplesPerFrame * 2);
    }

    std::filesystem::path dir;
};

// ---- one disc, stored every common way ----

enum class Gaps { Appended, Prepended, LeftOut };

std::string SingleBin(CueImage& t, const NoiseDisc& disc, bool bigEndian) {
    WriteBytes(t.dir / "My Album (Disc 1).bin", RawBytes(disc.Expected(), bigEndian));
    return t.Sheet("My Album.cue", std::string("FILE \"My Album (Disc 1).bin\" ") + (bigEndian ? "MOTOROLA" : "BINARY") +
                                       "\n" + disc.SingleFileIndexes());
}

std::string SingleSound(CueImage& t, const NoiseDisc& disc, int format, const char* name, const char* type) {
    EXPECT_TRUE(WriteSoundFile(t.dir / name, disc.Expected(), format));
    return t.Sheet("album.cue", std::string("PERFORMER \"Someone\"\nFILE \"") + name + "\" " + type + "\n" + disc.SingleFileIndexes());
}

// A file per track, named the way rippers name them.
std::string PerTrack(CueImage& t, const NoiseDisc& disc, Gaps gaps, int format, const char* ext) {
    std::string cue = "REM DISCID 12345678\nTITLE \"Album\"\n";
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        const auto& track = disc.tracks[i];
        std::string name = NoiseDisc::Two(i + 1) + " - Track " + std::to_string(i + 1) + ext;
        Samples content = gaps == Gaps::Prepended ? track.gapAudio : Samples{};
        content.insert(content.end(), track.audio.begin(), track.audio.end());
        if (gaps == Gaps::Appended && i + 1 < disc.tracks.size())
            content.insert(content.end(), disc.tracks[i + 1].gapAudio.begin(), disc.tracks[i + 1].gapAudio.end());
        EXPECT_TRUE(WriteSoundFile(t.dir / name, content, format));
        bool gapInOwnFile = gaps != Gaps::Appended || track.gap == 0;
        if (gapInOwnFile) cue += "FILE \"" + name + "\" WAVE\n";
        if (gapInOwnFile || i == 0) cue += "  TRACK " + NoiseDisc::Two(i + 1) + " AUDIO\n";
        if (track.gap && gaps == Gaps::Prepended) cue += "    INDEX 00 00:00:00\n";
        if (track.gap && gaps == Gaps::LeftOut) cue += "    PREGAP " + Msf(track.gap) + "\n";
        if (!gapInOwnFile) cue += "FILE \"" + name + "\" WAVE\n";
        cue += "    INDEX 01 " + Msf(gaps == Gaps::Prepended ? track.gap : 0) + "\n";
        if (gaps == Gaps::Appended && i + 1 < disc.tracks.size() && disc.tracks[i + 1].gap) {
            cue += "  TRACK " + NoiseDisc::Two(i + 2) + " AUDIO\n";
            cue += "    INDEX 00 " + Msf(NoiseDisc::Sectors(track.audio)) + "\n";
        }
    }
    return t.Sheet("album.cue", cue);
}

// The same sheet as an old Windows tool might leave it: a byte-order mark,
// CRLF, keywords in lower case, remarks and keywords this reader does not know.
std::string Windowsy(CueImage& t, const NoiseDisc& disc) {
    std::string plain = "FILE \"My Album (Disc 1).bin\" BINARY\n" + disc.SingleFileIndexes();
    WriteBytes(t.dir / "My Album (Disc 1).bin", RawBytes(disc.Expected(), false));
    std::string text = "\xEF\xBB\xBFREM GENRE Ambient\r\nREM COMMENT \"ExactAudioCopy v1.0\"\r\nCATALOG 0000000000000\r\n";
    bool quoted = false;
    for (char c : plain) {
        if (c == '"') quoted = !quoted;
        if (c == '\n') text += "\r\n    ARRANGER \"nobody\"\r\n";
        else text += quoted ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return t.Sheet("My Album.cue", text);
}

TEST_F(CueImage, EveryCommonShapeOfOneDiscGivesItsTableOfContentsAndExactSamples) {
    auto disc = NoiseDisc::Make({{0, 40}, {12, 31}, {9, 25}});
    auto eightBit = NoiseDisc::Make({{0, 40}, {12, 31}, {9, 25}}, true);
    const int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16, flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    struct Case {
        const char* name;
        std::function<std::string(CueImage&)> write;
        const NoiseDisc* disc;
        bool silentGaps = false;
    };
    const Case cases[] = {
        {"single BIN named unlike its sheet", [&](CueImage& t) { return SingleBin(t, disc, false); }, &disc},
        {"single MOTOROLA BIN", [&](CueImage& t) { return SingleBin(t, disc, true); }, &disc},
        {"CRLF, byte-order mark, lower case, unknown keywords", [&](CueImage& t) { return Windowsy(t, disc); }, &disc},
        {"single FLAC", [&](CueImage& t) { return SingleSound(t, disc, flac, "album.flac", "WAVE"); }, &disc},
        {"single WAVE", [&](CueImage& t) { return SingleSound(t, disc, wav, "album.wav", "WAVE"); }, &disc},
        {"WAVE per track, gaps appended", [&](CueImage& t) { return PerTrack(t, disc, Gaps::Appended, wav, ".wav"); }, &disc},
        {"WAVE per track, gaps prepended", [&](CueImage& t) { return PerTrack(t, disc, Gaps::Prepended, wav, ".wav"); }, &disc},
        {"FLAC per track, gaps left out", [&](CueImage& t) { return PerTrack(t, disc, Gaps::LeftOut, flac, ".flac"); }, &disc, true},
        {"8-bit WAVE per track", [&](CueImage& t) { return PerTrack(t, eightBit, Gaps::Appended, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, ".wav"); }, &eightBit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto driver = Load(c.write(*this));
        if (!driver) continue;
        Toc toc = driver->Media().toc;
        EXPECT_EQ(toc, c.disc->ExpectedToc());
        Samples expected = c.disc->Expected(c.silentGaps);
        uint32_t leadOut = NoiseDisc::Sectors(expected);
        EXPECT_TRUE(Read(*driver, 0, leadOut) == expected);
        // Back to a range across a file boundary, as a skip back reads it.
        uint32_t from = toc.tracks[1].start - 15, to = toc.tracks[1].start + 5;
        EXPECT_TRUE(Read(*driver, from, to, 20) == Slice(expected, from, to));
    }
}

TEST_F(CueImage, DataTrackFirstKeepsItsOwnSectorSizeAndPostgapIsSilence) {
    // An enhanced CD's data track of 2048-byte sectors, then audio.
    Samples gap = Noise(10, 1), two = Noise(30, 2), three = Noise(20, 3);
    std::string bin(20 * 2048, 'D');
    for (const auto* part : {&gap, &two, &three}) bin += RawBytes(*part, false);
    WriteBytes(dir / "mixed.bin", bin);
    auto driver = Load(Sheet("mixed.cue",
                             "FILE \"mixed.bin\" BINARY\n"
                             "  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    INDEX 00 00:00:20\n    INDEX 01 00:00:30\n    POSTGAP 00:00:04\n"
                             "  TRACK 03 AUDIO\n    INDEX 01 00:00:60\n"));
    ASSERT_TRUE(driver);
    Toc expected;
    expected.tracks = {{0, 30, false, false}, {30, 34, true, false}, {64, 20, true, false}};
    EXPECT_EQ(driver->Media().toc, expected);
    Samples played = Read(*driver, 20, 84);
    Samples wanted = gap;
    wanted.insert(wanted.end(), two.begin(), two.end());
    wanted.resize(wanted.size() + 4 * kSamplesPerFrame * 2, 0);
    wanted.insert(wanted.end(), three.begin(), three.end());
    EXPECT_TRUE(played == wanted);
}

TEST_F(CueImage, AudioBeforeTrackOneIsNotCountedInItAndPartialSectorsArePadded) {
    // A hidden first track (INDEX 00 before track 1), and files that do not
    // end on a sector, which a burner pads with silence.
    Samples one = Noise(50, 1), two = Noise(20, 2);
    one.resize(one.size() - 100);
    two.resize(two.size() - 302);
    ASSERT_TRUE(WriteSoundFile(dir / "1.wav", one, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(WriteSoundFile(dir / "2.wav", two, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    auto driver = Load(Sheet("d.cue",
                             "FILE \"1.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:30\n"
                             "FILE \"2.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"));
    ASSERT_TRUE(driver);
    Toc toc = driver->Media().toc;
    Toc expected;
    expected.tracks = {{30, 20, true, false}, {50, 20, true, false}};
    EXPECT_EQ(toc, expected);
    EXPECT_EQ(toc.Length(), 40u);
    Samples played = Read(*driver, 0, 70);
    Samples wanted = one;
    wanted.resize(50 * kSamplesPerFrame * 2, 0);
    wanted.insert(wanted.end(), two.begin(), two.end());
    wanted.resize(70 * kSamplesPerFrame * 2, 0);
    EXPECT_TRUE(played == wanted);
}

TEST_F(CueImage, DiscAndTrackTextsAreKept) {
    WriteBytes(dir / "a.bin", std::string(3 * 2352, '\0'));
    auto driver = Load(Sheet("a.cue",
                             "CATALOG 1234567890123\nPERFORMER \"The Band\"\nTITLE Songs With Spaces\nSONGWRITER \"Ann\"\n"
                             "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    TITLE \"First \xE2\x80\x9CQ\xE2\x80\x9D\"\n"
                             "    ISRC GBAYE0000001\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    PERFORMER \"Guest\"\n    SONGWRITER \"Bob\"\n    INDEX 01 00:00:01\n"));
    ASSERT_TRUE(driver);
    auto text = driver->Text();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->disc, (CdTextFields{"Songs With Spaces", "The Band", "Ann"}));
    EXPECT_EQ(text->catalog, "1234567890123");
    ASSERT_EQ(text->tracks.size(), 2u);
    EXPECT_EQ(text->tracks[0], (CdTextFields{"First \xE2\x80\x9CQ\xE2\x80\x9D", "", ""}));
    EXPECT_EQ(text->tracks[1], (CdTextFields{"", "Guest", "Bob"}));
    EXPECT_EQ(text->isrc, (std::vector<std::string>{"GBAYE0000001", ""}));
}

// ---- sheets that cannot be played ----

TEST(CueSheetSyntax, MistakesAreReportedWithTheirLine) {
    const std::string file = "FILE \"a.bin\" BINARY\n";
    struct Case {
        std::string text;
        int line;
        const char* mentions;
    };
    const Case cases[] = {
        {"REM x\n  TRACK 01 AUDIO\n", 2, "before the first FILE"},
        {file + "TRACK 01 AUDIO\nINDEX 01 00:60:00\n", 3, "00:60:00"},
        {file + "TRACK 01 AUDIO\nINDEX 01 00:00:75\n", 3, "00:00:75"},
        {file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n", 4, "track 3 follows track 1"},
        {file + "TRACK 01 AUDIO\nINDEX 00 00:00:00\nTRACK 02 AUDIO\n", 2, "no INDEX 01"},
        {file + "TRACK 01 AUDIO\nINDEX 02 00:00:00\n", 3, "out of order"},
        {file + "TRACK 01 AUDIO\nINDEX 01 00:00:10\nTRACK 02 AUDIO\nINDEX 01 00:00:05\n", 5, "lies before"},
        {file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nPREGAP 00:02:00\n", 4, "PREGAP after"},
        {file + "TRACK 01 MODE7/9999\n", 2, "MODE7/9999"},
        {"FILE \"a.mp3\" MP3\n", 1, "MP3"},
        {"FILE \"a.bin\"\n", 1, "needs a name and a type"},
        {"\xFF\xFE" "F\0I\0", 1, "UTF-16"},
        {file, 0, "no TRACK"},
    };
    for (const auto& c : cases) {
        auto parsed = ParseCueSheet(c.text);
        auto* error = std::get_if<CueError>(&parsed);
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_NE(error->message.find(c.mentions), std::string::npos) << error->message;
    }
}

TEST(CueSheetSyntax, UnquotedNamesWithSpacesAndBareCarriageReturns) {
    auto parsed = ParseCueSheet("file My Album.bin binary\r  track 1 audio\r    index 1 0:2:3\r");
    auto* sheet = std::get_if<CueSheet>(&parsed);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->files[0].name, "My Album.bin");
    EXPECT_EQ(sheet->tracks[0].indexes[0].frame, 2u * 75 + 3);
    EXPECT_EQ(sheet->tracks[0].indexes[0].line, 3);
}

TEST_F(CueImage, FilesThatCannotBePlayedNameTheSheetTheLineAndTheFile) {
    const int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16, flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    Samples second = Noise(75, 1);
    ASSERT_TRUE(WriteSoundFile(dir / "ok.wav", second, wav));
    ASSERT_TRUE(WriteSoundFile(dir / "48k.wav", second, wav, 2, 48000));
    ASSERT_TRUE(WriteSoundFile(dir / "mono.flac", second, flac, 1));
    ASSERT_TRUE(WriteSoundFile(dir / "deep.flac", second, SF_FORMAT_FLAC | SF_FORMAT_PCM_24));
    WriteBytes(dir / "text.wav", "this is no sound file at all\n");
    WriteBytes(dir / "short.bin", std::string(10 * 2352, '\0'));
    ASSERT_EQ(::mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.bin");
    std::filesystem::create_directories(dir / "inner");
    WriteBytes(dir.parent_path() / "outside.bin", std::string(2352, '\0'));
    // Links in the sheet's folder are followed, and where they lead must be
    // in the folder too.
    std::filesystem::create_symlink(dir.parent_path() / "outside.bin", dir / "away.bin");
    std::filesystem::create_symlink("../../outside.bin", dir / "inner" / "up.bin");
    std::filesystem::create_symlink("..", dir / "inner" / "parent");
    std::filesystem::create_symlink("fifo.bin", dir / "inner.bin");
    auto sheet = [](const std::string& name, const char* type, const char* index = "00:00:00") {
        return "REM written by a test\nFILE \"" + name + "\" " + type + "\n  TRACK 01 AUDIO\n    INDEX 01 " + index + "\n";
    };
    struct Case {
        std::string cue;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {sheet("gone.wav", "WAVE"), {"line 2", "\"gone.wav\" not found"}},
        {sheet("../outside.bin", "BINARY"), {"line 2", "outside the sheet's folder"}},
        {sheet("inner\\..\\..\\outside.bin", "BINARY"), {"line 2", "outside the sheet's folder"}},
        {sheet("/etc/passwd", "BINARY"), {"line 2", "outside the sheet's folder"}},
        {sheet("short.bin", "BINARY", "00:00:11"), {"line 4", "beyond the end of \"short.bin\"", "00:00:10"}},
        {sheet("ok.wav", "WAVE") + "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n", {"line 5", "track 2 holds no sectors"}},
        {sheet("48k.wav", "WAVE"), {"line 2", "\"48k.wav\"", "48000 Hz"}},
        {sheet("mono.flac", "FLAC"), {"line 2", "\"mono.flac\"", "1 channel"}},
        {sheet("deep.flac", "FLAC"), {"line 2", "\"deep.flac\"", "24-bit"}},
        {sheet("text.wav", "WAVE"), {"line 2", "\"text.wav\"", "not a WAVE, FLAC or AIFF"}},
        {sheet("fifo.bin", "BINARY"), {"line 2", "\"fifo.bin\" is not a regular file"}},
        {sheet("zero.bin", "BINARY"), {"line 2", "outside the sheet's folder"}},
        {sheet("away.bin", "BINARY"), {"line 2", "outside the sheet's folder"}},
        {sheet("inner/up.bin", "BINARY"), {"line 2", "outside the sheet's folder"}},
        // A link that stays in the folder is taken: the sheet fails later, on
        // the file's length.
        {sheet("inner/parent/inner/parent/short.bin", "BINARY", "00:00:11"), {"line 4", "beyond the end"}},
        {sheet("inner.bin", "BINARY"), {"line 2", "\"inner.bin\" is not a regular file"}},
        {sheet("inner", "BINARY"), {"line 2", "\"inner\" is not a regular file"}},
    };
    for (const auto& c : cases) {
        std::string cue = Sheet("bad sheet.cue", c.cue);
        auto loaded = OpenImageDriver(cue);
        EXPECT_FALSE(loaded.driver) << c.cue;
        EXPECT_EQ(loaded.error.find("disc image \"" + cue + "\""), 0u) << loaded.error;
        for (const auto& word : c.mentions) EXPECT_NE(loaded.error.find(word), std::string::npos) << loaded.error;
    }
    std::filesystem::remove(dir.parent_path() / "outside.bin");
    // The sheet itself must be a regular file too.
    EXPECT_NE(OpenImageDriver((dir / "fifo.bin").string()).error.find("is not a regular file"), std::string::npos);
}

}  // namespace
}  // namespace cdaudio

namespace cdaudio {
namespace {

// A BIN that is a FIFO once hung the device server in its open; now the user
// reads why the image cannot play, and the same server goes on answering.
TEST_F(CueImage, DeviceServerReportsABadImageAndLivesOn) {
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    ASSERT_EQ(::mkfifo((dir / "disc.bin").c_str(), 0600), 0);
    std::string cue = Sheet("disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    WriteBytes(dir / "platform.ini", "[CD]\nDriver=image\nImage=" + cue + "\nOutput=null\n");
    auto tool = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sorvane-cdstatus";
    std::string command = "XDG_RUNTIME_DIR='" + (dir / "run").string() + "' SORVANE_HOME='" + dir.string() +
                          "' timeout 20 '" + tool.string() + "' 2>&1";
    std::string first = RunShell(command);
    EXPECT_NE(first.find("error: disc image \"" + cue + "\", line 1: \"disc.bin\" is not a regular file"), std::string::npos) << first;
    std::string second = RunShell(command);
    auto pid = [](const std::string& out) {
        auto at = out.find("server pid: ");
        return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 12);
    };
    EXPECT_GT(pid(first), 0) << first;
    EXPECT_EQ(pid(second), pid(first)) << second;
    if (pid(first) > 0) ::kill(pid(first), SIGKILL);
}

}  // namespace
}  // namespace cdaudio
