// The setup installs from the folder that holds it, wherever the disc's files were put and
// whatever the current directory it was started with.

#include "tests/e2e/Scenario.h"
#include "tests/e2e/Snapshot.h"
#include "tests/e2e/WideFolders.h"

namespace {
using Texts = std::vector<std::string>;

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
        EXPECT_EQ(folder + "Demo\\Demo.exe", LinkTarget(WideOf(DemoLink())));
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

// A copy of the disc in a folder of 195 characters, most of them é, which the setup's UTF-8
// writes in two bytes: the setup finds itself there whole, reads its titles from there, and its
// boxes carry its own name.
TEST_F(SourceFolder, ADeepFolderOfAccentedLettersIsReadWholeAndTheBoxesCarryTheProgramsName) {
    std::string folder = "F:\\Downloads";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int level = 0; level < 2; ++level) {
        folder += "\\";
        for (int i = 0; i < 90; ++i) folder += InCodePage(L"\u00E9");
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
    }
    folder += "\\";
    ASSERT_EQ(195u, folder.size());
    CopyTree("D:\\", folder);
    // One box to read the caption of.
    RemoveTree(folder + "Nessa\\Nessa.ico");
    ASSERT_FALSE(Exists(folder + "Nessa\\Nessa.ico"));
    ASSERT_TRUE(SetMediumWritable(false));
    SetupProcess setup(folder + "SETUP.EXE", "C:\\");
    ASSERT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
    HWND panel = nullptr;
    Texts captions;
    EXPECT_EQ(Texts{CopyFailed(TitleName("Nessa"))}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel, &captions));
    EXPECT_EQ(Texts{"SETUP"}, captions);
    ASSERT_TRUE(panel) << setup.Describe();
    for (const std::string f : {"Pimlo", "Zig2"})
        EXPECT_EQ(ReadFile(folder + f + "\\" + f + ".exe"), ReadFile(kInstallRoot + "\\" + f + "\\" + f + ".exe")) << f;
    EXPECT_TRUE(QuitAndEnd(setup, panel));
}

// A folder the Western European code page cannot name is the source by its own name, in UTF-8:
// the titles are read from there, and the demo's shortcut and button lead there, never to a
// look-alike or an 8.3 form; nothing is made or read elsewhere.
TEST_F(SourceFolder, AFolderOutsideTheWesternCodePageIsReadByItsOwnName) {
    const std::wstring folder = std::wstring(kProfile) + L"\\Downloads\\CD Quenvik";
    CreateDirectoryW(kProfile, nullptr);
    CreateDirectoryW((std::wstring(kProfile) + L"\\Downloads").c_str(), nullptr);
    CopyTree(L"D:\\", folder);
    // This copy's titles differ from the disc's, so that the copies show where they came from.
    for (const std::string& f : TitleFolders()) {
        const std::wstring program = folder + L"\\" + WideOf(f) + L"\\" + WideOf(f) + L".exe";
        std::string bytes = ReadFile(program);
        ASSERT_FALSE(bytes.empty()) << f;
        bytes += "from a download";
        // Copied from a disc, it is read-only, as on Windows.
        SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
        HANDLE file = CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ASSERT_TRUE(file != INVALID_HANDLE_VALUE && ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                                                &written, nullptr)) << f;
        CloseHandle(file);
    }
    const std::vector<std::string> temp = {TempFolder().substr(0, TempFolder().size() - 1)};
    Snapshot before, after;
    Collect("C:\\users", temp, &before);
    SetupProcess setup(folder + L"\\SETUP.EXE", L"C:\\");
    HWND panel = InstallAll(setup);
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_EQ(Texts{}, seen);
    for (const std::string& f : TitleFolders()) {
        const std::wstring from = folder + L"\\" + WideOf(f) + L"\\" + WideOf(f);
        const std::string to = kInstallRoot + "\\" + f + "\\" + f;
        EXPECT_EQ(ReadFile(from + L".exe"), ReadFile(to + ".exe")) << f;
        EXPECT_EQ(ReadFile(from + L".ico"), ReadFile(to + ".ico")) << f;
    }
    const std::wstring demo = folder + L"\\Demo\\Demo.exe";
    // Read in this program's code page, the shortcut's target still names the copy's demo.
    const std::string target = LinkTarget(WideOf(DemoLink()));
    EXPECT_TRUE(LongFormOf(target) == demo) << "the demo's shortcut points at " << target;
    Click(panel, kDemo.buttonId);
    EXPECT_TRUE(PollUntil([&] { return ProgramRuns(demo); })) << "the demo did not start from the copy";
    EXPECT_TRUE(QuitAndEnd(setup, panel));
    Collect("C:\\users", temp, &after);
    EXPECT_EQ(Texts{}, WrittenOutside(before, after, {ProgramsFolder()}));
}
}  // namespace
