#include <gtest/gtest.h>

#include <shlobj.h>

#include <set>

#include "install/Catalogue.h"
#include "tests/setup/FailingShellLink.h"
#include "platform/Handles.h"
#include "tests/setup/SetupProbe.h"
#include "tests/support/TestSupport.h"
#include "res/resource.h"

namespace {
const char kShortcutFailed[] = "Impossible de cr\xE9" "er un r\xE9pertoire dans le menu D\xE9marrer.";

struct Link {
    std::string target, description, arguments, icon;
    int iconIndex = -1;
};

// Loads a saved link back through the shell's own link object.
bool LoadLink(const std::string& path, Link* out) {
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.put_void())))
        return false;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void()))) return false;
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    if (FAILED(file->Load(wide, STGM_READ))) return false;
    char buffer[1024];
    link->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH);
    out->target = buffer;
    link->GetDescription(buffer, sizeof buffer);
    out->description = buffer;
    link->GetArguments(buffer, sizeof buffer);
    out->arguments = buffer;
    link->GetIconLocation(buffer, sizeof buffer, &out->iconIndex);
    out->icon = buffer;
    return true;
}

// The calls between operations, without the directory probes inside the trees.
std::vector<std::string> OperationCalls(const std::vector<std::string>& calls) {
    std::vector<std::string> kept;
    for (const std::string& c : calls)
        if (c.rfind("exists ", 0) != 0 && c.rfind("make ", 0) != 0) kept.push_back(c);
    return kept;
}

class Shortcuts : public testing::Test {
protected:
    void SetUp() override {
        TestApp().boxes.clear();
        dir = FreshTempDir("shortcuts");
        ops.programs = [this] { return programs; };
        programs = dir + "\\Programs";
        CreateDirectoryA(programs.c_str(), nullptr);
    }
    void TearDown() override { RemoveTree(dir); }

    ComInit com;
    SetupProbe ops;
    std::string dir, programs;
};

TEST_F(Shortcuts, SavedLinkReadsBackWithEveryProperty) {
    const std::string link = dir + "\\Pimlo.Lnk";
    ops.CreateShortcut("Pimlo, L'Atelier des sciences", "C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe",
                       link, "C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.ico", "NULL");
    EXPECT_TRUE(TestApp().boxes.empty());
    Link saved;
    ASSERT_TRUE(LoadLink(link, &saved));
    EXPECT_EQ("C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe", saved.target);
    EXPECT_EQ("Pimlo, L'Atelier des sciences", saved.description);
    EXPECT_EQ("NULL", saved.arguments);
    EXPECT_EQ("C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.ico", saved.icon);
    EXPECT_EQ(0, saved.iconIndex);
}

TEST_F(Shortcuts, EachFailedStepIsToldAndTheNextStepsStillRun) {
    const std::set<std::string> steps[] = {
        {"SetPath"}, {"SetDescription"}, {"SetIconLocation"}, {"SetArguments"},
        {"SetPath", "SetDescription", "SetIconLocation", "SetArguments"},
    };
    for (const auto& failing : steps) {
        TestApp().boxes.clear();
        const std::string link = dir + "\\Failing.Lnk";
        DeleteFileA(link.c_str());
        {
            FailingShellLinkClass broken(failing);
            ops.CreateShortcut("Pimlo", "C:\\P\\Pimlo.exe", link, "C:\\P\\Pimlo.ico", "NULL");
        }
        EXPECT_EQ(std::vector<std::string>(failing.size(), kShortcutFailed), BoxTexts());
        Link saved;
        ASSERT_TRUE(LoadLink(link, &saved)) << "the link was not saved after a failed step";
        EXPECT_EQ(failing.count("SetPath") ? "" : "C:\\P\\Pimlo.exe", saved.target);
        EXPECT_EQ(failing.count("SetDescription") ? "" : "Pimlo", saved.description);
        EXPECT_EQ(failing.count("SetIconLocation") ? "" : "C:\\P\\Pimlo.ico", saved.icon);
        EXPECT_EQ(failing.count("SetArguments") ? "" : "NULL", saved.arguments);
    }
}

TEST_F(Shortcuts, ASaveThatFailsIsToldAndWritesNothing) {
    const std::string missingFolder = dir + "\\missing\\X.Lnk";
    const std::string tooLong = dir + "\\" + std::string(300, 'l') + ".Lnk";
    for (const std::string& link : {missingFolder, tooLong}) {
        TestApp().boxes.clear();
        ops.CreateShortcut("X", "C:\\x.exe", link, "C:\\x.ico", "NULL");
        EXPECT_EQ(std::vector<std::string>{kShortcutFailed}, BoxTexts()) << link.size();
        EXPECT_FALSE(Exists(link));
    }
}

// A medium with one entry folder holding its program and icon.
class InstallTitle : public Shortcuts {
protected:
    void SetUp() override {
        Shortcuts::SetUp();
        source = dir + "\\medium\\";
        install = dir + "\\install\\";
        CreateDirectoryA(source.c_str(), nullptr);
        CreateDirectoryA((source + "Pimlo").c_str(), nullptr);
        WriteFile(source + "Pimlo\\Pimlo.exe", "program one");
        WriteFile(source + "Pimlo\\Pimlo.ico", "icon one");
    }
    std::string source, install;
};

TEST_F(InstallTitle, CopiesTheFilesAndWritesTheShortcut) {
    const std::string name = LoadResString(IDS_TITLE1);
    const std::string program = ops.InstallTitle(source, install, "Pimlo", name, TRUE);
    EXPECT_EQ(install + "Pimlo\\Pimlo.exe", program);
    EXPECT_EQ("program one", ReadFile(install + "Pimlo\\Pimlo.exe"));
    EXPECT_EQ("icon one", ReadFile(install + "Pimlo\\Pimlo.ico"));
    EXPECT_TRUE(TestApp().boxes.empty());

    const std::string menu = programs + "\\Quenvik\\" + name;
    const std::string link = menu + "\\" + name + ".Lnk";
    EXPECT_EQ((std::vector<std::string>{
                  "tree " + install + "Pimlo",
                  "programs",
                  "tree " + menu,
                  "shortcut " + name + "|" + program + "|" + link + "|" + install + "Pimlo\\Pimlo.ico|NULL",
              }),
              OperationCalls(ops.calls));
    Link saved;
    ASSERT_TRUE(LoadLink(link, &saved));
    EXPECT_EQ(program, saved.target);
    EXPECT_EQ(name, saved.description);
    EXPECT_EQ(install + "Pimlo\\Pimlo.ico", saved.icon);
}

TEST_F(InstallTitle, WithoutCopyingMakesOnlyTheMenuFolderAndAShortcutToTheMedium) {
    CreateDirectoryA((source + "Demo").c_str(), nullptr);
    const std::string program = ops.InstallTitle(source, source, "Demo", "Demo", FALSE);
    EXPECT_EQ(source + "Demo\\Demo.exe", program);
    EXPECT_FALSE(Exists(install));
    Link saved;
    ASSERT_TRUE(LoadLink(programs + "\\Quenvik\\Demo\\Demo.Lnk", &saved));
    EXPECT_EQ(source + "Demo\\Demo.exe", saved.target);
    EXPECT_EQ(source + "Demo\\Demo.ico", saved.icon);
    EXPECT_TRUE(TestApp().boxes.empty());
}

TEST_F(InstallTitle, MissingSourceFilesStillGiveFolderShortcutAndPathSilently) {
    const std::string program = ops.InstallTitle(source, install, "Zig2", "Zig2 title", TRUE);
    EXPECT_EQ(install + "Zig2\\Zig2.exe", program);
    EXPECT_TRUE(Exists(install + "Zig2"));
    EXPECT_FALSE(Exists(program));
    EXPECT_TRUE(Exists(programs + "\\Quenvik\\Zig2 title\\Zig2 title.Lnk"));
    EXPECT_TRUE(TestApp().boxes.empty());
}

TEST_F(InstallTitle, SecondInstallOverwritesSilently) {
    ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
    WriteFile(source + "Pimlo\\Pimlo.exe", "program two");
    ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
    EXPECT_EQ("program two", ReadFile(install + "Pimlo\\Pimlo.exe"));
    EXPECT_TRUE(TestApp().boxes.empty());
}

TEST_F(InstallTitle, DisplayNamesArriveUnchangedAsFolderAndFileNames) {
    for (UINT id : {IDS_TITLE1, IDS_TITLE2, IDS_TITLE3}) {
        const std::string name = LoadResString(id);
        ops.InstallTitle(source, install, "Pimlo", name, TRUE);
        WIN32_FIND_DATAA found;
        const std::string pattern = programs + "\\Quenvik\\" + name + "\\*.Lnk";
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        ASSERT_NE(INVALID_HANDLE_VALUE, search) << name;
        FindClose(search);
        EXPECT_EQ(name + ".Lnk", found.cFileName);
    }
    EXPECT_EQ("Les Zigotos num\xE9ro 2", LoadResString(IDS_TITLE2));
    EXPECT_TRUE(TestApp().boxes.empty());
}

// Without the Programs folder the menu path would start at the root of the current drive.
TEST_F(InstallTitle, NoProgramsFolderIsToldOnceAndWritesNoMenuEntryElsewhere) {
    programs.clear();
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    SetCurrentDirectoryA(dir.c_str());
    const std::string name = "Pimlo no menu";
    const std::string program = ops.InstallTitle(source, install, "Pimlo", name, TRUE);
    SetCurrentDirectoryA(saved);

    EXPECT_EQ(install + "Pimlo\\Pimlo.exe", program);
    EXPECT_EQ("program one", ReadFile(program));
    EXPECT_EQ(std::vector<std::string>{kShortcutFailed}, BoxTexts());
    EXPECT_FALSE(Exists("C:\\Quenvik\\" + name));
    for (const std::string& c : ops.calls) EXPECT_NE(0u, c.rfind("shortcut ", 0)) << c;
}
}  // namespace
