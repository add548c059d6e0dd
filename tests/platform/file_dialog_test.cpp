#include <gtest/gtest.h>

#include <filesystem>

#include "platform/filedlg.h"
#include "platform/harness.h"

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

}  // namespace
