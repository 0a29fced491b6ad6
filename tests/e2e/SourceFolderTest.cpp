// The setup installs from the folder that holds it, wherever the disc's files were put and
// whatever the current directory it was started with.

#include <shlobj.h>

#include "platform/Handles.h"
#include "tests/e2e/Scenario.h"
#include "tests/e2e/Snapshot.h"

namespace {
using Texts = std::vector<std::string>;

// The target a saved shortcut points at, read back through the shell's own link object.
std::string LinkTarget(const std::string& path) {
    ComInit com;
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> file;
    wchar_t wide[MAX_PATH];
    char target[MAX_PATH] = "";
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void())) &&
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) > 0 && SUCCEEDED(file->Load(wide, STGM_READ)))
        link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    return target;
}

std::wstring LongForm(const std::string& path) {
    wchar_t wide[MAX_PATH], full[4 * MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    const DWORD n = GetLongPathNameW(wide, full, 4 * MAX_PATH);
    return n > 0 && n < 4 * MAX_PATH ? std::wstring(full, n) : L"";
}

class SourceFolder : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        ASSERT_TRUE(SetMediumWritable(true)) << "the test cannot lay out F:";
    }
    void TearDown() override {
        SetMediumWritable(true);
        // A title still running holds its folder.
        CloseSampleTitles();
        RemoveTree("F:\\Downloads");
        RemoveTree(std::wstring(kProfile));
        Scenario::TearDown();
    }

    // Ticks every title, answers each box, and waits for the panel.
    HWND InstallAll(SetupProcess& setup) {
        EXPECT_TRUE(setup.started());
        if (!Select(setup, TitleFolders())) return nullptr;
        HWND panel = nullptr;
        seen = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
        return panel;
    }

    // Every title came from `folder`, and the demo's shortcut and button point there; `started`
    // tells whether the demo started from there.
    void ExpectInstalledFrom(SetupProcess& setup, HWND panel, const std::string& folder,
                             bool (*started)(const std::string&) = Launched) {
        EXPECT_EQ(Texts{}, seen);
        EXPECT_TRUE(TitlesInstalledFrom(folder));
        EXPECT_EQ(folder + "Demo\\Demo.exe", LinkTarget(DemoLink()));
        Click(panel, kDemo.buttonId);
        EXPECT_TRUE(PollUntil([&] { return started(folder + "Demo\\Demo.exe"); }))
            << "the demo did not start from " << folder << "; started: " << testing::PrintToString(LaunchRecord());
        EXPECT_TRUE(QuitAndEnd(setup, panel));
    }

    // A user's download folder whose name the Western European code page cannot write.
    static constexpr const wchar_t* kProfile = L"C:\\users\\\x0141ukasz";

    Texts seen;
};

TEST_F(SourceFolder, ACopyInAFolderWithASpaceInstallsFromThereWhateverTheCurrentDirectory) {
    const std::string folder = "F:\\Downloads\\CD Quenvik\\";
    CreateDirectoryA("F:\\Downloads", nullptr);
    CopyTree("D:\\", folder);
    ASSERT_TRUE(SetMediumWritable(false));
    SetupProcess setup(folder + "SETUP.EXE", "C:\\");
    HWND panel = InstallAll(setup);
    ASSERT_TRUE(panel) << setup.Describe();
    ExpectInstalledFrom(setup, panel, folder);
}

TEST_F(SourceFolder, TheDiscStartedFromAPromptInTheWindowsFolderInstallsFromTheDisc) {
    SetupProcess setup("D:\\SETUP.EXE", "C:\\windows");
    HWND panel = InstallAll(setup);
    ASSERT_TRUE(panel) << setup.Describe();
    ExpectInstalledFrom(setup, panel, "D:\\");
}

// The code page writes the folder only in its 8.3 form; that form is the source, and no
// look-alike folder is made or read.
TEST_F(SourceFolder, AFolderTheCodePageCannotNameIsReadThroughItsShortForm) {
    const std::wstring folder = std::wstring(kProfile) + L"\\Downloads\\CD Quenvik";
    CreateDirectoryW(kProfile, nullptr);
    CreateDirectoryW((std::wstring(kProfile) + L"\\Downloads").c_str(), nullptr);
    CopyTree(L"D:\\", folder);
    const std::vector<std::string> temp = {TempFolder().substr(0, TempFolder().size() - 1)};
    Snapshot before, after;
    Collect("C:\\users", temp, &before);
    SetupProcess setup(folder + L"\\SETUP.EXE", L"C:\\");
    HWND panel = InstallAll(setup);
    ASSERT_TRUE(panel) << setup.Describe();
    const std::string target = LinkTarget(DemoLink());
    ASSERT_GT(target.size(), std::string("Demo\\Demo.exe").size()) << "no shortcut for the demo";
    EXPECT_EQ(folder + L"\\Demo\\Demo.exe", LongForm(target)) << "the demo's shortcut points at " << target;
    // The demo names itself in the code page, bent; the command line it was given is exact.
    ExpectInstalledFrom(setup, panel, target.substr(0, target.size() - std::string("Demo\\Demo.exe").size()),
                        [](const std::string& program) {
                            for (const std::string& line : LaunchRecord())
                                if (line.find("|\"" + program + "\"|") != std::string::npos) return true;
                            return false;
                        });
    Collect("C:\\users", temp, &after);
    EXPECT_EQ(Texts{}, WrittenOutside(before, after, {ProgramsFolder()}));
}
}  // namespace
