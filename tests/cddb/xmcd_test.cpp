// Reading and writing xmcd files.
#include <gtest/gtest.h>

#include "cddb/xmcd.h"

using cddb::TXmcdFile;
using cddb::TXmcdNames;

namespace {

const char* const Typical =
    "# xmcd\n"
    "#\n"
    "# Track frame offsets:\n"
    "#\t150\n"
    "#       18000\n"
    "#\t35000\n"
    "#\n"
    "# Disc length: 666 seconds\n"
    "#\n"
    "DISCID=18029803\n"
    "DTITLE=Halfmoon Quartet / Caf\xc3\xa9 \xe2\x82\xac\n"  // UTF-8 for "Café €"
    "DYEAR=1994\n"
    "TTITLE0=Opening\n"
    "TTITLE1=Moonshift No. 2\n"
    "TTITLE2=Coda\n"
    "EXTD=\nEXTT0=notes\nPLAYORDER=\n";

struct TReadCase {
    const char* what;
    std::string bytes;
    TXmcdNames names;
};

std::string Repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

// A disc of two tracks, then whatever a case adds.
std::string TwoTracks(const std::string& rest) {
    return "# Track frame offsets:\n# 150\n# 18900\n# Disc length: 432 seconds\n" + rest;
}

const TReadCase ReadCases[] = {
    {"a typical file, UTF-8 converted", Typical, {"Halfmoon Quartet", "Caf\xe9 \x80", {"Opening", "Moonshift No. 2", "Coda"}}},
    {"continuation lines, an escape split between them",
     TwoTracks("DTITLE=The Long Na\nDTITLE=me Band / Sec\nDTITLE=ond\nTTITLE0=A\\\nTTITLE0=nB\n"),
     {"The Long Name Band", "Second", {"A\nB", ""}}},
    {"escapes", TwoTracks("DTITLE=A\\\\B / C\\tD\nTTITLE1=\\x \\n\\\\n\n"), {"A\\B", "C\tD", {"", "\\x \n\\n"}}},
    {"no separator: artist and title are the same", TwoTracks("DTITLE=Just One Name\n"), {"Just One Name", "Just One Name", {"", ""}}},
    {"lines without '=', CR LF, keys we skip",
     TwoTracks("garbage line\r\nDTITLE=X / Y\r\n=\r\nTTITLE=no number\r\nTTITLEx=bad\r\nTTITLE01=leading zero\r\nTTITLE1=Two\r\n"),
     {"X", "Y", {"", "Two"}}},
    {"track numbers beyond the disc", TwoTracks("TTITLE0=One\nTTITLE2=Three\nTTITLE98=Far\nTTITLE99=Beyond\nTTITLE4294967296=Huge\n"),
     {"", "", {"One", ""}}},
    {"not UTF-8: taken as Windows-1252", TwoTracks("DTITLE=Caf\xe9 / \x93Quoted\x94\n"), {"Caf\xe9", "\x93Quoted\x94", {"", ""}}},
    {"a line longer than any allowed is skipped",
     TwoTracks("DTITLE=" + std::string(cddb::MaxLineLength, 'x') + "\nTTITLE0=kept\n"), {"", "", {"kept", ""}}},
    {"a value of many lines is capped", TwoTracks(Repeated("TTITLE0=0123456789\n", 1000)),
     {"", "", {Repeated("0123456789", cddb::MaxValueLength / 10) + "0123", ""}}},
    {"a file is read up to its cap", TwoTracks(Repeated("EXTD=" + std::string(1000, 'e') + "\n", 300) + "DTITLE=late / late\n"),
     {"", "", {"", ""}}},
};

}  // namespace

TEST(XmcdReader, ReadsNamesFromAnyBytes) {
    for (const TReadCase& c : ReadCases) {
        SCOPED_TRACE(c.what);
        TXmcdFile file = cddb::ReadXmcd(c.bytes);
        EXPECT_EQ(file.Names.Artist, c.names.Artist);
        EXPECT_EQ(file.Names.Title, c.names.Title);
        EXPECT_EQ(file.Names.Tracks, c.names.Tracks);
    }
}

TEST(XmcdReader, ReadsTheTableOfContentsAndIds) {
    TXmcdFile file = cddb::ReadXmcd(Typical);
    EXPECT_EQ(file.Offsets, (std::vector<std::uint32_t>{150, 18000, 35000}));
    EXPECT_EQ(file.DiscSeconds, 666u);
    EXPECT_EQ(file.DiscIds, std::vector<std::uint32_t>{0x18029803});

    file = cddb::ReadXmcd("DISCID=0b01ae02,18029803 , nothex\n#Track frame offsets:\n#1\n#x\n#2\n");
    EXPECT_EQ(file.DiscIds, (std::vector<std::uint32_t>{0x0b01ae02, 0x18029803}));
    EXPECT_EQ(file.Offsets, std::vector<std::uint32_t>{1}) << "the list ends at the first comment that is no number";

    // More offsets than a disc holds: the list keeps one too many, so no
    // disc matches it.
    file = cddb::ReadXmcd("# Track frame offsets:\n" + Repeated("# 150\n", 500));
    EXPECT_EQ(file.Offsets.size(), cddb::MaxTracks + 1);
}

TEST(XmcdWriter, WritesWhatTheReaderReadsBack) {
    cddb::TToc toc{{150, 18000, 35000}, 50000};
    TXmcdNames names{"Halfmoon \x80 Quartet", "A\\B", {"Tab\there", std::string(300, 'n') + "\xe9", ""}};
    std::string bytes = cddb::WriteXmcd(toc, names);

    EXPECT_NE(bytes.find("DISCID=18029803\n"), std::string::npos);
    EXPECT_NE(bytes.find("# Disc length: 666 seconds\n"), std::string::npos);
    EXPECT_NE(bytes.find("Halfmoon \xe2\x82\xac Quartet / A\\\\B"), std::string::npos) << "UTF-8, escaped";
    EXPECT_NE(bytes.find("TTITLE0=Tab\\there\n"), std::string::npos);
    for (std::size_t start = 0, end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 256u) << "lines stay within the format's width";

    TXmcdFile file = cddb::ReadXmcd(bytes);
    EXPECT_EQ(file.Offsets, toc.Offsets);
    EXPECT_EQ(file.DiscIds, std::vector<std::uint32_t>{0x18029803});
    EXPECT_EQ(file.Names.Artist, names.Artist);
    EXPECT_EQ(file.Names.Title, names.Title);
    EXPECT_EQ(file.Names.Tracks, names.Tracks);
}

// Names a service gave in UTF-8 are kept as they are, with the year; a long
// one is continued between characters, never inside one.
TEST(XmcdWriter, KeepsAServicesUtf8SpellingAndYear) {
    cddb::TToc toc{{150, 18000}, 50000};
    std::string long_ = "";
    for (int i = 0; i < 150; ++i) long_ += "\xC5\x91";  // 300 bytes of "ő"
    TXmcdNames names{"\xC3\x9Cn\xC3\xAF \xC5\x91", "Title", {long_, "b"}};
    std::string bytes = cddb::WriteXmcd(toc, names, 0, "MusicBrainz", {"1999", true});
    EXPECT_NE(bytes.find("DTITLE=\xC3\x9Cn\xC3\xAF \xC5\x91 / Title\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("DYEAR=1999\n"), std::string::npos);
    std::string continued;
    for (std::size_t start = 0, end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = bytes.substr(start, end - start);
        if (!line.starts_with("TTITLE0=")) continue;
        EXPECT_EQ(line.size() % 2, 0u) << "\"TTITLE0=\" and whole two-byte characters";
        continued += line.substr(8);
    }
    EXPECT_EQ(continued, long_);
    EXPECT_NE(cddb::WriteXmcd(toc, names).find("DYEAR=\n"), std::string::npos) << "no year: empty, as before";
}

TEST(XmcdWriter, OurFilesAreToldFromOthers) {
    EXPECT_TRUE(cddb::WrittenByUs(cddb::WriteXmcd({{150, 900}, 2000}, {})));
    EXPECT_FALSE(cddb::WrittenByUs(Typical));
    EXPECT_FALSE(cddb::WrittenByUs("# xmcd\n# Submitted via: grip 3.3\nDTITLE=Sorvane / x\n"));
}
