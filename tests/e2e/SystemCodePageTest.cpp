// The setup on systems whose code page is not the Western European one: Japanese (932), Russian
// (1251) and Greek (1253), none of which has the French accented letters. The setup asks for
// UTF-8, so every text it shows and every name it writes is the one a Western system gets.

#include "tests/e2e/Scenario.h"
#include "tests/e2e/WideFolders.h"

namespace {
using Texts = std::vector<std::string>;

struct SystemLocale {
    const char* language;
    HostLocale locale;
};

// The DisplayName of a title's entry, read wide; empty without one.
std::wstring DisplayNameOf(const std::string& folder) {
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenvik." + folder;
    HKEY entry = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &entry) != ERROR_SUCCESS)
        return L"";
    wchar_t name[MAX_PATH + 1] = L"";
    DWORD type = 0, size = sizeof name - sizeof *name;
    const LONG rc = RegQueryValueExW(entry, L"DisplayName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(entry);
    return rc == ERROR_SUCCESS && type == REG_SZ ? name : L"";
}

class SystemCodePage : public Scenario, public testing::WithParamInterface<SystemLocale> {};

TEST_P(SystemCodePage, EveryTextShownAndEveryNameWrittenIsExact) {
    const HostLocale locale = GetParam().locale;
    {
        // There a program without the setup's manifest has the system's code page, which bends é.
        SetupProcess title("D:\\Demo\\Demo.exe", InCodePage(L"num\u00E9ro"), locale);
        ASSERT_TRUE(title.started()) << "nothing started under " << locale.name;
        std::string line;
        ASSERT_TRUE(PollUntil([&] {
            for (const std::string& l : LaunchRecord())
                if (l.find(" num") != std::string::npos) line = l;
            return !line.empty();
        })) << "the demo did not start";
        EXPECT_EQ(std::string::npos, line.find(InCodePage(L"num\u00E9ro"))) << locale.name << " is Western: " << line;
        CloseSampleTitles();
    }

    SetupProcess setup("D:\\SETUP.EXE", "", locale);
    ASSERT_TRUE(setup.started()) << "the setup did not start under " << locale.name;
    HWND selection = setup.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << setup.Describe();
    for (const std::string& f : TitleFolders()) EXPECT_EQ(TitleName(f), ItemText(selection, EntryOf(f).checkboxId));
    ASSERT_TRUE(Select(setup, TitleFolders()));
    HWND panel = nullptr;
    EXPECT_EQ(Texts{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_EQ(kInstallDone, ItemText(panel, IDC_LAUNCH_MESSAGE));
    for (const std::string& f : TitleFolders()) EXPECT_EQ(TitleName(f), ItemText(panel, EntryOf(f).labelId));
    Click(panel, IDCANCEL);
    HWND hint = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(hint) << setup.Describe();
    EXPECT_EQ(kStartMenuHint, MessageBoxText(hint));
    Click(hint, IDOK);
    EXPECT_TRUE(setup.AwaitExit()) << setup.Describe();

    // The host's names are UTF-8: the group's folders and each shortcut under the names as written.
    Texts group = {kDemoName};
    for (const TitleText& t : kTitleNames) {
        group.push_back(Utf8(t.name));
        EXPECT_EQ(Texts{Utf8(t.name) + ".Lnk"}, HostNames(WideOf(menu) + L"\\" + t.name)) << t.folder;
        EXPECT_TRUE(DisplayNameOf(t.folder) == t.name) << "the list names " << t.folder << " " << Utf8(DisplayNameOf(t.folder));
    }
    std::sort(group.begin(), group.end());
    EXPECT_EQ(group, HostNames(WideOf(menu)));
}

INSTANTIATE_TEST_SUITE_P(CodePage, SystemCodePage,
                         testing::Values(SystemLocale{"Japanese", {"ja_JP.UTF-8"}},
                                         SystemLocale{"Russian", {"ru_RU.UTF-8"}},
                                         SystemLocale{"Greek", {"el_GR.UTF-8"}}),
                         [](const testing::TestParamInfo<SystemLocale>& info) {
                             return std::string(info.param.language);
                         });
}  // namespace
