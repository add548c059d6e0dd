// The disc's texts on their way to a program: CD-Text packs checked and
// decoded, texts turned into ANSI, and the CD device's MCI_INFO answering
// them through the device server, which refuses replies it cannot trust.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cdaudio/engine/disc_text_ansi.h"
#include "cdaudio/server/cd_text_packs.h"
#include "cdaudio/testing/test_drive.h"
#include "cdaudio/wire/wire.h"
#include "tests/cdaudio/cue_disc_fixture.h"
#include "tests/cdaudio/server_folders.h"

namespace cdaudio {
namespace {

// Follows a disc's texts through each stage: conversion to ANSI, decoding of CD-Text packs, the
// check on a server reply, and the whole route from a CUE sheet to MCI_INFO. The pack tests build
// their own input in memory, adding the texts type by type and then closing the block once with
// its size packs; the damage test spoils copies of that block. The server tests write an image, a
// sheet and settings into a folder of their own, open the shared drive and query it, and
// afterwards stop the server process and delete the folder.
TEST(DiscTextAnsi, Utf8AndTheCodePageBothBecomeAnsiAndControlsAreRefused) {
    struct Case {
        std::string text;
        std::optional<std::string> ansi;
    } cases[] = {
        {"Plain", "Plain"},
        {"Caf\xC3\xA9 \xE2\x82\xAC" "5", "Caf\xE9 \x80" "5"},     // UTF-8 é and €
        {"Caf\xE9 \x93Q\x94", "Caf\xE9 \x93Q\x94"},               // Windows-1252 as it stands
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},                       // UTF-8 the code page lacks
        {"\xC0\xAF", "\xC0\xAF"},                                 // an overlong form is no UTF-8
        {"Tab\there", std::nullopt},
        {std::string("Nul\0x", 5), std::nullopt},
        {"C1 \xC2\x85", std::nullopt},                           // U+0085, a control
        {"", ""},
    };
    // An empty text is accepted and stays empty, while a refused one gives no value at all, so the
    // two outcomes can be told apart.
    for (const auto& c : cases) EXPECT_EQ(AnsiFromDiscText(c.text), c.ansi) << c.text;
}

// CD-Text as a disc holds it: per pack type, the texts of the disc and its
// tracks one after another, each zero-terminated, cut into 12-byte packs;
// then the three size-information packs that name the charset.
class PackWriter {
public:
    // Lays the texts end to end and notes for each byte which text it came from and where in it,
    // since a pack's header describes the pack's first byte. The list must not be empty: its first
    // entry is the disc's text and the rest are the tracks', so three texts make the last track 2.
    // The type must lie in 0x80 to 0x8F to index the counts.
    void Texts(uint8_t type, const std::vector<std::string>& texts) {
        std::vector<uint8_t> bytes, owner, position;
        // The inner loop runs one step past the text to add its terminating zero, so even an empty
        // text takes up one byte.
        for (size_t t = 0; t < texts.size(); ++t)
            for (size_t i = 0; i <= texts[t].size(); ++i) {
                bytes.push_back(i < texts[t].size() ? static_cast<uint8_t>(texts[t][i]) : 0);
                owner.push_back(static_cast<uint8_t>(t));
                // Positions beyond 15 are recorded as 15.
                position.push_back(static_cast<uint8_t>(std::min<size_t>(i, 15)));
            }
        for (size_t at = 0; at < bytes.size(); at += 12) {
            // Starts as zeros so that a short last pack is padded: 32 bytes of text give two full
            // packs and a third with 8 bytes and 4 zeros.
            uint8_t data[12] = {};
            std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(std::min(at + 12, bytes.size())), data);
            Pack(type, owner[at], position[at], data);
            ++counts_[type - 0x80];
        }
        lastTrack_ = static_cast<uint8_t>(texts.size() - 1);
    }
    // Call it once, after all the texts: the size packs state the pack counts and the last
    // sequence number, which are only settled then.
    std::vector<uint8_t> Finish() {
        // Set before the counts are copied, so that the size packs count themselves too.
        counts_[15] = 3;
        uint8_t info[36] = {0x00, 1, lastTrack_, 0};  // ISO-8859-1, tracks 1 to last
        for (int i = 0; i < 16; ++i) info[4 + i] = counts_[i];
        // Worked out before the three size packs are written. After four text packs, numbered 0 to
        // 3, sequence_ is 4 and the size packs take 4, 5 and 6, so the value is 6.
        info[20] = static_cast<uint8_t>(sequence_ + 2);  // last sequence number of block 0
        info[28] = 0x09;                                 // English
        // The track byte of a size pack holds its number among the three, and each carries the
        // next 12 of the 36 bytes.
        for (uint8_t k = 0; k < 3; ++k) Pack(0x8F, k, 0, info + 12 * k);
        return packs_;
    }

private:
    // CRC-16, polynomial x^16 + x^12 + x^5 + 1, stored inverted, high byte first.
    void Pack(uint8_t type, uint8_t track, uint8_t position, const uint8_t* data) {
        // Four header bytes, 12 of data and two of CRC make a pack of 18 bytes. The CRC covers the
        // header as well as the data.
        std::vector<uint8_t> pack = {type, track, sequence_++, position};
        pack.insert(pack.end(), data, data + 12);
        unsigned crc = 0;
        for (uint8_t byte : pack)
            for (int bit = 7; bit >= 0; --bit) {
                // Feeds the message in from the highest bit down: the polynomial is applied when
                // the bit shifted out of the register differs from the incoming one.
                bool top = ((crc >> 15) & 1) != ((byte >> bit) & 1);
                crc = ((crc << 1) & 0xFFFF) ^ (top ? 0x1021 : 0);
            }
        crc = ~crc & 0xFFFF;
        pack.push_back(static_cast<uint8_t>(crc >> 8));
        pack.push_back(static_cast<uint8_t>(crc));
        packs_.insert(packs_.end(), pack.begin(), pack.end());
    }
    std::vector<uint8_t> packs_;
    uint8_t counts_[16] = {};
    uint8_t sequence_ = 0, lastTrack_ = 0;
};

// The titles take 19, 4 and 9 bytes with their zeros, 32 in all, so three packs; the third starts
// at byte 24, which is position 1 of the last title. The performers take 11 bytes, one pack. With
// the three size packs that makes 7 packs, or 126 bytes.
std::vector<uint8_t> AlbumPacks() {
    PackWriter writer;
    writer.Texts(0x80, {"A Long Album Title", "One", "Caf\xE9 Two"});
    writer.Texts(0x81, {"The Band", "", ""});
    return writer.Finish();
}

TEST(CdTextPacks, SoundPacksDecodeToTheDiscsAndTracksNames) {
    auto packs = AlbumPacks();
    auto text = DecodeCdTextPacks(packs.data(), packs.size());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->disc, (CdTextFields{"A Long Album Title", "The Band", ""}));
    // Three texts were written for each type, but the first is the disc's, which leaves two
    // tracks.
    ASSERT_EQ(text->tracks.size(), 2u);
    EXPECT_EQ(text->tracks[0].title, "One");
    EXPECT_EQ(text->tracks[1].title, "Caf\xC3\xA9 Two") << "ISO-8859-1 on the disc, UTF-8 from libcdio";
}

TEST(CdTextPacks, ADamagedBlockGivesNoNames) {
    auto sound = AlbumPacks();
    struct Case {
        const char* what;
        size_t byte;  // flipped; SIZE_MAX: none
        size_t size;
    } cases[] = {
        {"a text byte", 18 + 6, sound.size()},
        {"a header byte", 1, sound.size()},
        {"a CRC byte", 18 * 2 + 17, sound.size()},
        {"a size pack", sound.size() - 10, sound.size()},
        {"a pack cut short", SIZE_MAX, sound.size() - 5},
        {"no packs", SIZE_MAX, 0},
    };
    for (const auto& c : cases) {
        auto packs = sound;
        // Flips one bit in a fresh copy, so the damages don't add up. Offset 18 + 6 is the third
        // data byte of the second pack, and 18 * 2 + 17 the last CRC byte of the third. The
        // shortened size, 121 bytes, holds six whole packs and 13 bytes of a seventh.
        if (c.byte != SIZE_MAX) packs[c.byte] ^= 0x04;
        EXPECT_FALSE(DecodeCdTextPacks(packs.data(), c.size)) << c.what;
    }
}

// A reply carries at most what the caller's buffer holds, and only text.
TEST(InfoTextReply, RepliesThatDoNotFitOrHoldControlBytesAreRefused) {
    struct Case {
        std::string text;
        DWORD result;
    } cases[] = {
        {"Fits", 0},
        {std::string(40, 'x'), 0},
        {std::string(41, 'x'), MCIERR_PARAM_OVERFLOW},
        {std::string(400, 'x'), MCIERR_PARAM_OVERFLOW},
        {std::string("Nul\0inside", 10), MCIERR_HARDWARE},
        {"Line\nbreak", MCIERR_HARDWARE},
    };
    for (const auto& c : cases) {
        wire::Reply reply{wire::Kind::Reply, 0, {}, c.text};
        // Encoded and decoded again, so the text checked is one that has been through the wire
        // format, embedded zeros included.
        auto bytes = wire::EncodeReply(reply);
        auto decoded = wire::DecodeReply(bytes.data(), bytes.size());
        ASSERT_TRUE(decoded);
        // Holds 40 characters and the terminating zero, so 40 fit and 41 overflow. It starts with
        // "old" so that a refusal that left the buffer alone would show.
        char text[41] = "old";
        MCI_INFO_PARMS info;
        info.lpstrReturn = text;
        info.dwRetSize = sizeof text;
        EXPECT_EQ(wire::ReadInfoTextReply(*decoded, &info), c.result) << c.text;
        EXPECT_EQ(std::string(text), c.result ? "" : c.text) << "a refused text leaves nothing behind";
    }
}

// A CUE sheet with CD-Text, played by the device server as the programs use
// it: the names arrive through MCI_INFO on the shared drive.
class CdTextThroughTheServer : public ::testing::Test {
protected:
    void SetUp() override {
        root = ::testing::MakeServerFolders("cdtxt-");
    }
    void TearDown() override {
        UninstallDrive();
        // The check on the pid matters: kill with 0 or a negative number would signal a whole
        // group of processes, the test's own included.
        if (auto info = SharedDriveInfo(); info && info->pid > 0) ::kill(info->pid, SIGKILL);
        std::filesystem::remove_all(root);
    }
    // The files must be in place before the drive is opened, as the settings name the sheet and
    // the sheet names the image. The image is 150 sectors of silence, two seconds, so a second
    // track starting at 00:01:00 gets one of them.
    void UseSheet(const std::string& sheet) {
        testing::WriteBytes(root / "home" / "a.bin", std::string(150 * 2352, '\0'));
        testing::WriteBytes(root / "home" / "a.cue", sheet);
        // The stream is a temporary, so the settings are flushed and closed at the end of this
        // statement, before the drive is used.
        std::ofstream(root / "home" / "platform.ini")
            << "[CD]\nDriver=image\nImage=" << (root / "home" / "a.cue").string() << "\nOutput=null\n";
        UseSharedDrive();
        MCI_OPEN_PARMS open;
        open.lpstrDeviceType = "CDAUDIO";
        ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &open), 0u);
        device = open.wDeviceID;
    }
    // Track 0 asks for the disc's own text, without MCI_TRACK. The buffer is filled with x first,
    // so an empty result means the device wrote the terminating zero itself.
    DWORD Info(DWORD flags, DWORD track, std::string* text, DWORD size = 41) {
        std::vector<char> buffer(size, 'x');
        MCI_INFO_PARMS info;
        info.lpstrReturn = buffer.data();
        info.dwRetSize = size;
        info.dwTrack = track;
        DWORD result = mciSendCommand(device, MCI_INFO, flags | (track ? MCI_TRACK : 0) | MCI_WAIT, &info);
        *text = buffer.data();
        return result;
    }

    std::filesystem::path root;
    UINT device = 0;
};

TEST_F(CdTextThroughTheServer, TheSheetsNamesArriveAsAnsi) {
    // Lines before the first TRACK name the disc and those under a TRACK name that track. Track 2
    // has no TITLE, which must answer with success and an empty text, whereas track 3 does not
    // exist and is out of range.
    UseSheet("PERFORMER \"The Band\"\nTITLE \"Songs\"\nFILE \"a.bin\" BINARY\n"
             "  TRACK 01 AUDIO\n    TITLE \"Caf\xC3\xA9 Song\"\n    INDEX 01 00:00:00\n"
             "  TRACK 02 AUDIO\n    PERFORMER \"Guest\"\n    INDEX 01 00:01:00\n");
    struct Case {
        DWORD flags, track;
        DWORD result;
        std::string text;
    } cases[] = {
        {MCI_INFO_CDTEXT_PERFORMER, 0, 0, "The Band"},
        {MCI_INFO_CDTEXT_TITLE, 0, 0, "Songs"},
        {MCI_INFO_CDTEXT_TITLE, 1, 0, "Caf\xE9 Song"},
        {MCI_INFO_CDTEXT_TITLE, 2, 0, ""},
        {MCI_INFO_CDTEXT_PERFORMER, 2, 0, "Guest"},
        {MCI_INFO_CDTEXT_TITLE, 3, MCIERR_OUTOFRANGE, ""},
        {MCI_INFO_CDTEXT_TITLE | MCI_INFO_CDTEXT_PERFORMER, 0, MCIERR_FLAGS_NOT_COMPATIBLE, ""},
        {0, 0, MCIERR_UNSUPPORTED_FUNCTION, ""},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(Info(c.flags, c.track, &text), c.result) << c.flags << " " << c.track;
        EXPECT_EQ(text, c.text) << c.flags << " " << c.track;
    }
    std::string text;
    EXPECT_EQ(Info(MCI_INFO_CDTEXT_PERFORMER, 0, &text, 8), MCIERR_PARAM_OVERFLOW) << "\"The Band\" needs 9 bytes";
    EXPECT_EQ(text, "");
}

TEST_F(CdTextThroughTheServer, ASheetInTheWindowsCodePageAndOneWithoutTextsBothAnswer) {
    // The byte E9 followed by a quote is not valid UTF-8, so it is taken as the code page's own
    // and must arrive unchanged.
    UseSheet("TITLE \"Caf\xE9\"\nFILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    std::string text;
    EXPECT_EQ(Info(MCI_INFO_CDTEXT_TITLE, 0, &text), 0u);
    EXPECT_EQ(text, "Caf\xE9");
    EXPECT_EQ(Info(MCI_INFO_CDTEXT_PERFORMER, 1, &text), 0u);
    EXPECT_EQ(text, "") << "no PERFORMER line: no name";
}

}  // namespace
}  // namespace cdaudio
