#pragma once
// A clean machine for each scenario: nothing installed, the program-files value as the
// prefix has it, no sample title running, and the medium F: free for a test to lay out.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "res/resource.h"
#include "tests/e2e/Driver.h"
#include "tests/support/Registry.h"
#include "tests/support/Texts.h"
#include "tests/support/Titles.h"

// Whether the window stands in the middle of the screen's work area.
inline ::testing::AssertionResult CentredOnScreen(HWND w) {
    RECT rc, work;
    GetWindowRect(w, &rc);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int dx = (rc.left + rc.right) / 2 - (work.left + work.right) / 2;
    const int dy = (rc.top + rc.bottom) / 2 - (work.top + work.bottom) / 2;
    if (std::abs(dx) <= 1 && std::abs(dy) <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "off the middle of the screen by " << dx << ", " << dy;
}

// The program-files folder the system gives a 32-bit program: on 64-bit Windows (WoW64), the
// one kept for 32-bit programs.
// Whether the list of installed programs shows the title: its entry with a remover to start.
inline bool Listed(const std::string& folder) {
    RegKey key;
    const std::string path = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenvik.") + folder;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, key.put()) != ERROR_SUCCESS)
        return false;
    return RegQueryValueExA(key.get(), "UninstallString", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

inline std::string ProgramFilesFolder() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? "C:\\Program Files (x86)" : "C:\\Program Files";
}

class Scenario : public testing::Test {
protected:
    static inline const std::string kProgramFiles = ProgramFilesFolder();
    static inline const std::string kInstallRoot = kProgramFiles + "\\Quenvik";
    static constexpr const char* kFallbackRoot = "C:\\Quenvik";
    static constexpr const char* kRegistryKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

    void SetUp() override {
        Clean();
        menu = ProgramsFolder() + "\\Quenvik";
    }
    void TearDown() override {
        CloseSampleTitles();
        SetProgramFilesValue(kProgramFiles.c_str());
        Clean();
    }

public:
    static void Clean() {
        RemoveTree(kInstallRoot);
        RemoveTree(kFallbackRoot);
        RemoveTree(ProgramsFolder() + "\\Quenvik");
        RemoveTree("C:\\Program.exe");
        // The last run may have left F: read-only, as a CD; only root could then clear it.
        if (Exists("F:\\")) SetMediumWritable(true);
        for (const CatalogueEntry& e : kCatalogue) RemoveTree(std::string("F:\\") + e.folder);
        RemoveTree("F:\\SETUP.EXE");
        RemoveTree("F:\\UNINST.EXE");
        // The remover lies in the install root, removed above; its entries go too.
        DeleteOurUninstallEntries();
        ClearLaunchRecord();
    }

    static void SetProgramFilesValue(const char* value) {
        if (value)
            WriteRegistryString(HKEY_LOCAL_MACHINE, kRegistryKey, "ProgramFilesDir", value);
        else
            DeleteRegistryValue(HKEY_LOCAL_MACHINE, kRegistryKey, "ProgramFilesDir");
    }

protected:
    // The shortcut of the title installed as `folder`, in its menu folder.
    std::string Link(const std::string& folder) const {
        return menu + "\\" + TitleName(folder) + "\\" + TitleName(folder) + ".Lnk";
    }
    std::string DemoLink() const { return menu + "\\" + kDemo.fixedName + "\\" + kDemo.fixedName + ".Lnk"; }

    // Waits for the selection, ticks the titles installed as `folders` and no other, and presses OK.
    HWND Select(SetupProcess& setup, const std::vector<std::string>& folders) {
        HWND selection = setup.Await(Visible(IsSelection));
        if (!selection) return nullptr;
        auto wanted = [&](const CatalogueEntry& e) {
            return std::find(folders.begin(), folders.end(), e.folder) != folders.end();
        };
        for (const std::string& f : folders) EXPECT_TRUE(EntryOf(f).copyFiles) << f << " is no title";
        for (const CatalogueEntry& e : kCatalogue)
            if (e.copyFiles && !wanted(e)) Click(selection, e.checkboxId);
        PollUntil([&] {
            for (const CatalogueEntry& e : kCatalogue)
                if (e.copyFiles && (CheckState(selection, e.checkboxId) == BST_CHECKED) != wanted(e)) return false;
            return true;
        });
        Click(selection, IDOK);
        return selection;
    }

    // Runs the setup from `exe` with every title, answers every box, quits the panel, and
    // returns the texts of the boxes.
    std::vector<std::string> RunEveryTitle(const std::string& exe) {
        SetupProcess setup(exe);
        EXPECT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
        HWND panel = nullptr;
        const auto seen = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
        EXPECT_TRUE(panel) << setup.Describe();
        if (panel) {
            EXPECT_TRUE(QuitAndEnd(setup, panel));
        }
        return seen;
    }

    // Quits the panel and answers the hint; true when the setup then ends.
    ::testing::AssertionResult QuitAndEnd(SetupProcess& setup, HWND panel) {
        Click(panel, IDCANCEL);
        HWND hint = setup.Await(Visible(IsMessageBox));
        if (!hint) return testing::AssertionFailure() << "no hint: " << setup.Describe();
        if (Shown(panel)) return testing::AssertionFailure() << "the panel is still shown with the hint";
        Click(hint, IDOK);
        if (!setup.AwaitExit()) return testing::AssertionFailure() << "did not end: " << setup.Describe();
        return testing::AssertionSuccess();
    }

    // Each title's program and icon under the install root hold the bytes of those on the medium
    // at `medium` (a folder, with its trailing separator).
    ::testing::AssertionResult TitlesInstalledFrom(const std::string& medium) const {
        for (const std::string& f : TitleFolders()) {
            for (const char* ext : {".exe", ".ico"}) {
                const std::string from = medium + f + "\\" + f + ext;
                const std::string to = kInstallRoot + "\\" + f + "\\" + f + ext;
                if (!Exists(to)) return testing::AssertionFailure() << to << " is missing";
                if (ReadFile(to) != ReadFile(from))
                    return testing::AssertionFailure() << to << " does not hold the bytes of " << from;
            }
        }
        return testing::AssertionSuccess();
    }

    std::string menu;
};
