#include "tests/e2e/Scenario.h"

// Copies of a DLL that leaves a marker when loaded, under names that the system and its DLLs
// look for beside the program and in the current directory.
namespace {
const char* const kPlanted[] = {"shcore",   "shlwapi", "version", "uxtheme",  "dwmapi",
                                "propsys",  "cryptbase", "profapi", "userenv", "oleaut32",
                                "comctl32", "imm32",   "linkinfo"};

struct Placement {
    const char* exe;
    const char* folder;  // the current directory
    bool cd;             // read-only, as a pressed CD
};

// A disc with the DLLs beside the setup; then the disc's files downloaded into a folder of their
// own and started from another folder (a copy of the medium) that holds the DLLs as well.
const Placement kPlacements[] = {{"F:\\SETUP.EXE", "F:\\", true},
                                 {"F:\\Downloads\\SETUP.EXE", "F:\\", false}};

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

std::vector<std::string> Markers() {
    std::vector<std::string> found;
    for (const std::string& name : ListFolder(TempFolder()))
        if (name.rfind("planted-", 0) == 0) found.push_back(name + " by " + ReadFile(TempFolder() + name));
    return found;
}

void ClearMarkers() {
    for (const std::string& name : ListFolder(TempFolder()))
        if (name.rfind("planted-", 0) == 0) DeleteFileA((TempFolder() + name).c_str());
}

class PlantedDlls : public Scenario, public testing::WithParamInterface<Placement> {
protected:
    void SetUp() override {
        Scenario::SetUp();
        ClearMarkers();
    }
    void TearDown() override {
        SetMediumWritable(true);
        Scenario::TearDown();
        for (const char* name : kPlanted) RemoveTree(std::string("F:\\") + name + ".dll");
        RemoveTree("F:\\Downloads");
        ClearMarkers();
    }

    static void Plant(const std::string& folder) {
        for (const char* name : kPlanted)
            ASSERT_TRUE(CopyFileA(PLANTED_DLL, (folder + name + ".dll").c_str(), FALSE)) << folder << name;
    }
};

TEST_P(PlantedDlls, TypicalRunLoadsNoneOfThem) {
    const Placement where = GetParam();
    CopyTree("D:\\", "F:\\");
    ASSERT_TRUE(SetMediumWritable(true)) << "the test cannot lay out F:";
    CreateDirectoryA(FolderOf(where.exe).c_str(), nullptr);
    CopyTree("D:\\", FolderOf(where.exe));
    Plant(FolderOf(where.exe));
    Plant(where.folder);
    if (where.cd) {
        ASSERT_TRUE(SetMediumWritable(false)) << "F: is not read-only like a CD";
    }

    SetupProcess setup(where.exe, where.folder);
    ASSERT_TRUE(setup.Await(Visible(IsSelection))) << setup.Describe();
    EXPECT_EQ((std::vector<std::string>{}), Markers()) << "loaded before the selection";
    ASSERT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
    HWND panel = nullptr;
    const auto boxes = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    const std::string root = std::string(kInstallRoot) + "\\";
    // Everything comes from the folder of the setup, not from the current one.
    const std::string source = FolderOf(where.exe);
    EXPECT_TRUE(TitlesInstalledFrom(source));
    for (const std::string& f : TitleFolders()) {
        const std::string program = root + f + "\\" + f + ".exe";
        SCOPED_TRACE(f);
        EXPECT_NE(std::string::npos, ReadFile(Link(f)).find(program)) << "the shortcut misses its program";
    }
    EXPECT_NE(std::string::npos, ReadFile(DemoLink()).find(source + "Demo\\Demo.exe")) << DemoLink();
    for (const CatalogueEntry& e : kCatalogue) EXPECT_TRUE(ItemShown(panel, e.buttonId)) << e.folder;

    Click(panel, EntryOf("Zig2").buttonId);
    const std::string started = root + "Zig2\\Zig2.exe";
    EXPECT_TRUE(PollUntil([&] { return Launched(started); })) << "title 2 did not start";
    EXPECT_TRUE(QuitAndEnd(setup, panel));
    EXPECT_EQ((std::vector<std::string>{}), Markers());
}

INSTANTIATE_TEST_SUITE_P(Beside, PlantedDlls, testing::ValuesIn(kPlacements),
                         [](const testing::TestParamInfo<Placement>& info) {
                             return std::string(info.index == 0 ? "TheMediumCopy" : "ADownloadFolderAndTheCurrentFolder");
                         });
}  // namespace
