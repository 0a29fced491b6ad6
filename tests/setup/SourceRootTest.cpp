#include <gtest/gtest.h>

#include "platform/Handles.h"
#include "tests/setup/SetupProbe.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {
// No path names the program's folder, so the source root is empty. The current directory holds
// an entry's files, where a path relative to it would find them.
class NoSourceRoot : public testing::Test {
protected:
    void SetUp() override {
        TestApp().boxes.clear();
        dir = FreshTempDir("no-source-root");
        programs = dir + "\\Programs";
        install = dir + "\\install\\";
        CreateDirectoryA(programs.c_str(), nullptr);
        // The run makes the install root before any title goes there.
        CreateDirectoryA(install.c_str(), nullptr);
        ops.programs = [this] { return programs; };
        const std::string current = dir + "\\current";
        CreateDirectoryA(current.c_str(), nullptr);
        for (const char* entry : {"Pimlo", "Demo"}) {
            CreateDirectoryA((current + "\\" + entry).c_str(), nullptr);
            WriteFile(current + "\\" + entry + "\\" + entry + ".exe", "program");
            WriteFile(current + "\\" + entry + "\\" + entry + ".ico", "icon");
        }
        GetCurrentDirectoryA(MAX_PATH, saved);
        ASSERT_TRUE(SetCurrentDirectoryA(current.c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryA(saved);
        RemoveTree(dir);
    }

    ComInit com;
    SetupProbe ops;
    std::string dir, programs, install;
    char saved[MAX_PATH] = "";
};

// As for a medium that lacks the title's files: the copy is told, the shortcut still written.
TEST_F(NoSourceRoot, ATitlesCopyIsToldAndNothingIsReadFromTheCurrentDirectory) {
    const std::string program = ops.InstallTitle("", install, "Pimlo", "Pimlo", TRUE);
    EXPECT_EQ(install + "Pimlo\\Pimlo.exe", program);
    EXPECT_FALSE(Exists(program));
    EXPECT_FALSE(Exists(install + "Pimlo\\Pimlo.ico"));
    EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo")}, BoxTexts());
    EXPECT_TRUE(Exists(programs + "\\Quenvik\\Pimlo\\Pimlo.Lnk"));
}

// The demo runs from the source: without one it has no program, no menu folder and no
// shortcut, and the shortcut is told.
TEST_F(NoSourceRoot, TheDemoGetsNoProgramAndItsShortcutIsTold) {
    EXPECT_EQ("", ops.InstallTitle("", "", "Demo", "Demo", FALSE));
    EXPECT_EQ(std::vector<std::string>{kShortcutFailed}, BoxTexts());
    EXPECT_FALSE(Exists(programs + "\\Quenvik"));
    EXPECT_EQ((std::vector<std::string>{"Demo", "Pimlo"}), ListFolder(dir + "\\current"));
    for (const std::string& c : ops.calls) EXPECT_NE(0u, c.rfind("shortcut ", 0)) << c;
}
}  // namespace
