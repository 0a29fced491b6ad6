// The user's Programs folder has a name the Western European code page cannot write. The
// shell's ANSI form of it in that code page is a look-alike folder; the setup, in UTF-8, writes
// into the real one by its own name, and makes nothing anywhere else.

#include "tests/e2e/Scenario.h"
#include "tests/e2e/Snapshot.h"
#include "tests/e2e/WideFolders.h"

namespace {
using Texts = std::vector<std::string>;

// One user profile to test. `name` becomes the test's suffix, so it may hold only what GoogleTest
// allows there; `user` is wide because the code page cannot write it.
struct Profile {
    const char* name;
    const wchar_t* user;  // the folder under C:\users
};

class ProgramsFolderCodePage : public Scenario, public testing::WithParamInterface<Profile> {
protected:
    void SetUp() override {
        // Comes first: `menu` and the first cleaning ask for the Programs folder before the
        // registry value below moves it.
        Scenario::SetUp();
        std::wstring folder = UserFolder();
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        // CreateDirectoryW makes one level at a time, so the path grows from the top down. A level
        // left from another run is accepted.
        for (const wchar_t* level : {L"AppData", L"Roaming", L"Microsoft", L"Windows", L"Start Menu", L"Programs"}) {
            folder += std::wstring(L"\\") + level;
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        }
        ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(HKEY_CURRENT_USER, kUserShellFolders, "Programs", folder));
        realMenu = folder + L"\\Quenvik";
    }
    void TearDown() override {
        // The redirection goes before Scenario::TearDown, whose cleaning asks for the Programs
        // folder again.
        DeleteRegistryValue(HKEY_CURRENT_USER, kUserShellFolders, "Programs");
        RemoveTree(UserFolder());
        Scenario::TearDown();
    }
    std::wstring UserFolder() const { return std::wstring(L"C:\\users\\") + GetParam().user; }
    // An entry's shortcut in the user's real menu folder.
    std::wstring RealLink(const std::string& name) const {
        return realMenu + L"\\" + WideOf(name) + L"\\" + WideOf(name) + L".Lnk";
    }

    std::wstring realMenu;
};

TEST_P(ProgramsFolderCodePage, TheShortcutsAreInTheRealFolderAndNothingIsWrittenElsewhere) {
    // The last character cut from the temp folder is its trailing separator, which gives both
    // paths the same form.
    const std::vector<std::string> skip = {"C:\\windows", TempFolder().substr(0, TempFolder().size() - 1)};
    Snapshot before, after;
    Collect("C:", skip, &before);
    SetupProcess setup;
    ASSERT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
    HWND panel = nullptr;
    const Texts seen = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_EQ(Texts{}, seen);
    EXPECT_TRUE(TitlesInstalledFrom("D:\\"));
    EXPECT_TRUE(QuitAndEnd(setup, panel));
    for (const std::string& f : TitleFolders())
        EXPECT_EQ(kInstallRoot + "\\" + f + "\\" + f + ".exe", LinkTarget(RealLink(TitleName(f)))) << f;
    EXPECT_EQ("D:\\Demo\\Demo.exe", LinkTarget(RealLink("Demo")));
    // Taken only after the setup has ended, so late writes count too. New files may lie under the
    // install root or `realMenu`; one in a look-alike folder fails the test.
    Collect("C:", skip, &after);
    EXPECT_EQ(Texts{}, WrittenOutside(before, after, {kInstallRoot}, {realMenu}));
}

// In the Polish literal the escape \x0141 stops at the u, which is no hex digit. A name going on
// with a letter from a to f would need its literal split.
INSTANTIATE_TEST_SUITE_P(
    CodePage, ProgramsFolderCodePage,
    testing::Values(Profile{"PolishName", L"\x0141ukasz"}, Profile{"ChineseName", L"\x5F20\x4F1F"}),
    [](const testing::TestParamInfo<Profile>& info) { return std::string(info.param.name); });
}  // namespace
