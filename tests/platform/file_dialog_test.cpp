#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/filedlg.h"
#include "platform/harness.h"
#include "platform/msgbox.h"

namespace {

TEST(SaveFileDialog, AddsTheDefaultExtensionAndChecksThePath) {
    platform::Harness h;
    auto dir = std::filesystem::temp_directory_path();
    char file[256] = "*.lst";
    OPENFILENAME ofn;
    ofn.lpstrFilter = "List files (*.lst)\0*.lst\0\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = "lst";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

    struct Case { std::string answer; BOOL chosen; std::string path; };
    const Case cases[] = {
        {(dir / "titles").string(), TRUE, (dir / "titles.lst").string()},
        {(dir / "titles.txt").string(), TRUE, (dir / "titles.txt").string()},
        {(dir / "no-such-folder" / "titles").string(), FALSE, ""},
        {"", FALSE, ""},  // the user cancelled
    };
    for (const auto& c : cases) {
        h.SetSaveFileAnswer(c.answer);
        std::snprintf(file, sizeof file, "*.lst");
        EXPECT_EQ(GetSaveFileName(&ofn), c.chosen) << c.answer;
        if (c.chosen) {
            EXPECT_EQ(std::string(file), c.path);
        }
    }
    char tiny[8] = "";
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = sizeof tiny;
    h.SetSaveFileAnswer((dir / "long-name").string());
    EXPECT_FALSE(GetSaveFileName(&ofn)) << "a path that does not fit is not cut";
}

// The question is about the file that will be written: a name typed without
// the extension asks about the existing file with it.
TEST(SaveFileDialog, AsksBeforeReplacingTheFileThatWillBeWritten) {
    platform::Harness h;
    auto dir = std::filesystem::temp_directory_path() / ("save-dialog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "mylist.lst") << "kept";
    std::filesystem::create_directories(dir / "taken.lst");
    struct Case { std::string answer; DWORD flags; int reply; BOOL chosen; bool asked; };
    const Case cases[] = {
        {(dir / "mylist").string(), OFN_OVERWRITEPROMPT, IDYES, TRUE, true},
        {(dir / "mylist").string(), OFN_OVERWRITEPROMPT, IDNO, FALSE, true},
        {(dir / "mylist.lst").string(), OFN_OVERWRITEPROMPT, IDNO, FALSE, true},
        {(dir / "mylist").string(), 0, IDNO, TRUE, false},
        {(dir / "other").string(), OFN_OVERWRITEPROMPT, IDNO, TRUE, false},
        {(dir / "taken.lst").string(), OFN_OVERWRITEPROMPT, IDNO, TRUE, false},  // a folder is no file to replace
    };
    for (const auto& c : cases) {
        char file[512] = "";
        OPENFILENAME ofn;
        ofn.lpstrFilter = "List files (*.lst)\0*.lst\0\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrDefExt = "lst";
        ofn.Flags = c.flags | OFN_PATHMUSTEXIST;
        h.ClearMessageBoxes();
        h.SetMessageBoxAnswer(c.reply);
        h.SetSaveFileAnswer(c.answer);
        EXPECT_EQ(GetSaveFileName(&ofn), c.chosen) << c.answer;
        ASSERT_EQ(h.MessageBoxes().size(), c.asked ? 1u : 0u) << c.answer;
        if (c.asked) {
            EXPECT_EQ(h.MessageBoxes()[0].text, (dir / "mylist.lst").string() + " already exists.\nDo you want to replace it?");
            EXPECT_EQ(h.MessageBoxes()[0].type, MB_YESNO | MB_ICONEXCLAMATION);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
