// What the tests of every program start with: private folders, then the
// program's main window in them.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/harness.h"

// A fresh home folder (SORVANE_HOME, holding the display font) and data
// folder (the current directory), named after the program and the running
// test. Both go when the object does; the current directory and SORVANE_HOME
// are put back as they were.
class PrivateFolders {
public:
    explicit PrivateFolders(const std::string& program) {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');
        std::string pattern = (std::filesystem::temp_directory_path() / (program + "-" + test + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder: " << pattern;
        root_ = pattern;
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(Data());
        if (const char* home = std::getenv("SORVANE_HOME")) previousHome_ = home;
        ::setenv("SORVANE_HOME", Home().c_str(), 1);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(Data());
    }
    ~PrivateFolders() {
        std::filesystem::current_path(previous_);
        if (previousHome_) ::setenv("SORVANE_HOME", previousHome_->c_str(), 1);
        else ::unsetenv("SORVANE_HOME");
        if (shippedElsewhere_ && shippedElsewhere_->empty()) ::unsetenv("SORVANE_DATA_DIR");
        else if (shippedElsewhere_) ::setenv("SORVANE_DATA_DIR", shippedElsewhere_->c_str(), 1);
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    std::filesystem::path Home() const { return root_ / "home"; }
    std::filesystem::path Data() const { return root_ / "data"; }

    // The program then finds none of the files that ship with it (the font,
    // the guides, the pictures), as an incomplete install would.
    void HideShippedFiles() {
        const char* before = std::getenv("SORVANE_DATA_DIR");
        shippedElsewhere_ = before ? std::optional<std::string>(before) : std::optional<std::string>(std::string());
        std::filesystem::create_directories(root_ / "nothing-shipped");
        ::setenv("SORVANE_DATA_DIR", (root_ / "nothing-shipped").c_str(), 1);
    }

private:
    std::filesystem::path root_, previous_;
    std::optional<std::string> previousHome_;
    // Set once HideShippedFiles moved SORVANE_DATA_DIR: what it was (empty
    // when unset).
    std::optional<std::string> shippedElsewhere_;
};

// Makes the program's main window, shows it and lets it settle.
template <class Window, class... Args>
std::unique_ptr<Window> StartProgram(platform::Harness& harness, Args&&... args) {
    auto window = std::make_unique<Window>(std::forward<Args>(args)...);
    EXPECT_TRUE(window->Create());
    ShowWindow(window->Handle(), SW_SHOW);
    harness.Pump();
    return window;
}
