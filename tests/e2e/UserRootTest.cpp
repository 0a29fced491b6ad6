// An install root outside program files (`C:\Quenvik`, the program-files value absent) that
// someone made before the setup ran, with files in it that are not ours. Wine reports every file
// as its user's, so every such root is refused here: none of its files is replaced, named by an
// entry or a shortcut, or started from the panel.

#include <functional>
#include <map>

#include "platform/Handles.h"
#include "tests/e2e/Scenario.h"
#include "tests/e2e/WideFolders.h"

namespace {
using Texts = std::vector<std::string>;

constexpr char kTheirs[] = "C:\\theirs";

enum class Kind {
    kDll,      // a DLL that leaves a marker when loaded
    kProgram,  // a sample title's program under that name, which shows a window when started
    kHardLink  // a second name of a file of the user's outside the root
};

struct Planted {
    const char* path;  // below C:\Quenvik
    Kind kind;
    bool running;
};

struct UserRootCase {
    const char* name;
    std::vector<Planted> planted;
    bool mediumCarriesRemover;
};

void PrintTo(const UserRootCase& c, std::ostream* os) { *os << c.name; }

// The keys of ours in the list of installed programs.
Texts OurEntries() {
    RegKey list;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                      KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_32KEY, list.put()) != ERROR_SUCCESS)
        return {"no list"};
    Texts ours;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(list.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (std::string(name).rfind("Quenvik.", 0) == 0) ours.push_back(name);
    }
    return ours;
}

// Every file and folder below `folder`, by its path below it, folders ending in "\".
Texts Tree(const std::string& folder) {
    Texts found;
    const std::function<void(const std::wstring&, const std::string&)> walk = [&](const std::wstring& at,
                                                                                const std::string& below) {
        ForEachEntry(at, [&](const std::wstring& path, const WIN32_FIND_DATAW& entry) {
            char name[MAX_PATH];
            WideCharToMultiByte(CP_ACP, 0, entry.cFileName, -1, name, sizeof name, nullptr, nullptr);
            const bool isFolder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            found.push_back(below + name + (isFolder ? "\\" : ""));
            if (isFolder) walk(path, below + name + "\\");
        });
    };
    walk(WideOf(folder), "");
    std::sort(found.begin(), found.end());
    return found;
}

class UserRoot : public Scenario, public testing::WithParamInterface<UserRootCase> {
protected:
    void SetUp() override {
        Scenario::SetUp();
        SetProgramFilesValue(nullptr);
        RemoveTree(kTheirs);
        ASSERT_TRUE(CreateDirectoryA(kTheirs, nullptr));
        ASSERT_TRUE(SetMediumWritable(true));
        CopyTree("D:\\", "F:\\");
        if (!GetParam().mediumCarriesRemover) RemoveTree("F:\\UNINST.EXE");
        ASSERT_EQ(GetParam().mediumCarriesRemover, Exists("F:\\UNINST.EXE"));
        ASSERT_TRUE(SetMediumWritable(false));
        ASSERT_TRUE(CreateDirectoryA(kFallbackRoot, nullptr));
        for (const Planted& p : GetParam().planted) Plant(p);
    }
    void TearDown() override {
        Scenario::TearDown();
        RemoveTree(kTheirs);
    }

    void Plant(const Planted& p) {
        const std::string path = std::string(kFallbackRoot) + "\\" + p.path;
        const std::string folder = path.substr(0, path.rfind('\\'));
        CreateDirectoryA(folder.c_str(), nullptr);
        if (p.kind == Kind::kDll) {
            ASSERT_TRUE(CopyFileA(PLANTED_DLL, path.c_str(), FALSE)) << path;
        } else if (p.kind == Kind::kProgram) {
            ASSERT_TRUE(CopyFileA("D:\\Pimlo\\Pimlo.exe", path.c_str(), FALSE)) << path;
        } else {
            const std::string theirs = std::string(kTheirs) + "\\" + path.substr(path.rfind('\\') + 1);
            WriteFile(theirs, std::string("the user's own ") + p.path);
            ASSERT_TRUE(CreateHardLinkA(path.c_str(), theirs.c_str(), nullptr)) << path;
            linked[theirs] = ReadFile(theirs);
        }
        bytes[p.path] = ReadFile(path);
        if (!p.running) return;
        std::string command = "\"" + path + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started = {};
        ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, kTheirs, &startup,
                                   &started));
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        ASSERT_TRUE(PollUntil([&] { return Launched(path); })) << path << " did not start";
    }

    // What each planted file held, by its path below the root, and each file of the user's that
    // a hard link there names, by its own path.
    std::map<std::string, std::string> bytes, linked;
};

TEST_P(UserRoot, IsRefusedAndNothingInItIsReplacedNamedOrStarted) {
    const Texts startedBefore = LaunchRecord();
    Texts planted;
    for (const Planted& p : GetParam().planted) {
        for (std::string at = p.path; at.find('\\') != std::string::npos;) {
            at = at.substr(0, at.rfind('\\'));
            planted.push_back(at + "\\");
        }
        planted.push_back(p.path);
    }
    std::sort(planted.begin(), planted.end());
    planted.erase(std::unique(planted.begin(), planted.end()), planted.end());

    SetupProcess setup("F:\\SETUP.EXE");
    ASSERT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
    HWND panel = nullptr;
    const Texts seen = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
    ASSERT_TRUE(panel) << setup.Describe();
    for (const CatalogueEntry& e : kCatalogue)
        EXPECT_EQ(!e.copyFiles, Shown(GetDlgItem(panel, e.buttonId))) << "the panel's button for " << e.folder;
    EXPECT_TRUE(QuitAndEnd(setup, panel));

    EXPECT_EQ(Texts{FolderWritable(kFallbackRoot)}, seen);
    EXPECT_EQ(planted, Tree(kFallbackRoot)) << "something was added to the root or taken from it";
    for (const auto& [path, content] : bytes)
        EXPECT_TRUE(ReadFile(std::string(kFallbackRoot) + "\\" + path) == content) << path << " was changed";
    for (const auto& [theirs, content] : linked) EXPECT_EQ(content, ReadFile(theirs)) << theirs << " was written through";
    EXPECT_EQ(Texts{}, OurEntries());
    // The demo runs from the medium: its shortcut is the only one.
    EXPECT_EQ((Texts{"Demo\\", "Demo\\Demo.Lnk"}), Tree(menu));
    EXPECT_EQ(startedBefore, LaunchRecord()) << "a program was started";
}

INSTANTIATE_TEST_SUITE_P(
    FallbackRoot, UserRoot,
    testing::Values(UserRootCase{"WithADllBesideATitlesProgram", {{"Pimlo\\version.dll", Kind::kDll, false}}, true},
                    UserRootCase{"WithARemover", {{"UNINST.EXE", Kind::kProgram, false}}, true},
                    UserRootCase{"WithARemoverThatRuns", {{"UNINST.EXE", Kind::kProgram, true}}, true},
                    UserRootCase{"WithARemoverAndAMediumThatCarriesNone", {{"UNINST.EXE", Kind::kProgram, false}},
                                 false},
                    UserRootCase{"WithARemoverThatRunsAndAMediumThatCarriesNone",
                                 {{"UNINST.EXE", Kind::kProgram, true}}, false},
                    UserRootCase{"WithATitlesProgramThatRuns", {{"Zig2\\Zig2.exe", Kind::kProgram, true}}, true},
                    UserRootCase{"WithHardLinksAtOurNames",
                                 {{"Pimlo\\Pimlo.exe", Kind::kHardLink, false},
                                  {"Pimlo\\Pimlo.ico", Kind::kHardLink, false},
                                  {"UNINST.EXE", Kind::kHardLink, false}},
                                 true}),
    [](const testing::TestParamInfo<UserRootCase>& info) { return std::string(info.param.name); });
}  // namespace
