// Faults of the machine or the medium (read-only, as a CD), each with what the user sees, proof that nothing was
// written outside the install root and the Start-menu folder, and a clean end.

#include <algorithm>
#include <cstdlib>

#include "tests/e2e/Scenario.h"
#include "tests/e2e/Snapshot.h"
#include "tests/e2e/WideFolders.h"

namespace {
using Texts = std::vector<std::string>;

class FaultMatrix : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        CopyTree("D:\\", "F:\\");
        ASSERT_TRUE(SetMediumWritable(true)) << "the test cannot lay out F:";
    }
    void TearDown() override {
        DeleteRegistryValue(HKEY_CURRENT_USER, kUserShellFolders, "Programs");
        Scenario::TearDown();
    }

    // The machine as the setup finds it; the Windows folder and the temporary files are the
    // system's own.
    Snapshot Take() const {
        Snapshot s;
        Collect("C:", {"C:\\windows", TempFolder().substr(0, TempFolder().size() - 1)}, &s);
        Collect("F:", {}, &s);
        return s;
    }

    // Runs the setup from F: with all titles, answers every box, quits, and checks the end.
    // `atPanel` may work the panel before it is quit.
    void Run(const std::function<void(HWND)>& atSelection = nullptr,
             const std::function<void(SetupProcess&, HWND)>& atPanel = nullptr) {
        ASSERT_TRUE(SetMediumWritable(false)) << "F: is not read-only like a CD";
        before = Take();
        SetupProcess setup("F:\\SETUP.EXE");
        HWND selection = setup.Await(Visible(IsSelection));
        ASSERT_TRUE(selection) << setup.Describe();
        if (atSelection) atSelection(selection);
        Click(selection, IDOK);
        HWND panel = nullptr;
        seen = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
        ASSERT_TRUE(panel) << setup.Describe();
        if (atPanel) atPanel(setup, panel);
        ASSERT_TRUE(QuitAndEnd(setup, panel));
        after = Take();
    }

    // Paths written (made or changed) outside the folders the setup owns.
    std::vector<std::string> WrittenOutside(const std::vector<std::string>& owned) const {
        return ::WrittenOutside(before, after, owned);
    }

    Snapshot before, after;
    Texts seen;
};

TEST_F(FaultMatrix, MediumMissingOneTitlesFiles) {
    RemoveTree("F:\\Zig2");
    Run(nullptr, [&](SetupProcess& setup, HWND panel) {
        EXPECT_TRUE(ItemShown(panel, EntryOf("Zig2").buttonId));
        // Nothing starts and nothing is said; the next click still works.
        Click(panel, EntryOf("Zig2").buttonId);
        Click(panel, kDemo.buttonId);
        ASSERT_TRUE(PollUntil([] { return Launched("F:\\Demo\\Demo.exe"); })) << "the demo did not start";
        EXPECT_EQ(1u, LaunchRecord().size());
        EXPECT_FALSE(setup.Await(Visible(IsMessageBox), 0));
    });
    EXPECT_EQ(Texts{CopyFailed(TitleName("Zig2"))}, seen);
    EXPECT_TRUE(Exists(std::string(kInstallRoot) + "\\Zig2"));
    EXPECT_TRUE(Exists(Link("Zig2")));
    EXPECT_FALSE(Exists(std::string(kInstallRoot) + "\\Zig2\\Zig2.exe"));
    EXPECT_TRUE(Exists("F:\\Demo\\Demo.exe"));
    EXPECT_EQ(Texts{}, WrittenOutside({kInstallRoot, menu}));
}

TEST_F(FaultMatrix, MediumMissingOneTitlesIcon) {
    ASSERT_TRUE(DeleteFileA("F:\\Nessa\\Nessa.ico"));
    Run();
    EXPECT_EQ(Texts{CopyFailed(TitleName("Nessa"))}, seen);
    EXPECT_EQ(ReadFile("F:\\Nessa\\Nessa.exe"), ReadFile(std::string(kInstallRoot) + "\\Nessa\\Nessa.exe"));
    EXPECT_FALSE(Exists(std::string(kInstallRoot) + "\\Nessa\\Nessa.ico"));
    EXPECT_TRUE(Exists(Link("Nessa")));
    EXPECT_EQ(Texts{}, WrittenOutside({kInstallRoot, menu}));
}

TEST_F(FaultMatrix, SourceDriveWithNoDisk) {
    // The disk goes after the setup has started from it: the drive's folder disappears.
    const char* prefix = getenv("WINEPREFIX");
    ASSERT_TRUE(prefix);
    std::string unixFolder = std::string("Z:") + prefix + "\\medium-f";
    for (char& c : unixFolder) if (c == '/') c = '\\';
    Run([&](HWND) {
        // The host takes it: Wine would keep the running SETUP.EXE, and with it the folder. The
        // medium is read-only, which stops rm for anyone but root.
        const std::string folder = std::string("'") + prefix + "/medium-f'";
        ASSERT_TRUE(StartOnHost("/bin/sh -c \"chmod -R u+w " + folder + " && rm -rf " + folder + "\""));
        EXPECT_TRUE(PollUntil([] { return !Exists("F:\\"); })) << "the disk did not go";
    });
    CreateDirectoryA(unixFolder.c_str(), nullptr);
    EXPECT_EQ((Texts{CopyFailed(TitleName("Pimlo")), CopyFailed(TitleName("Zig2")), CopyFailed(TitleName("Nessa"))}), seen);
    EXPECT_TRUE(Exists(DemoLink()));
    EXPECT_EQ((std::vector<std::string>{"Nessa", "Pimlo", "Zig2"}), ListFolder(kInstallRoot));
    for (const char* f : {"Pimlo", "Zig2", "Nessa"}) EXPECT_EQ(Texts{}, ListFolder(std::string(kInstallRoot) + "\\" + f));
    EXPECT_EQ(Texts{}, WrittenOutside({kInstallRoot, menu}));
}

TEST_F(FaultMatrix, InstallRootParentReadOnly) {
    // A program-files folder on a file system nobody may write to.
    SetProgramFilesValue("Z:\\proc");
    Run();
    const std::string root = "Z:\\proc\\Quenvik\\";
    EXPECT_EQ((Texts{kInvalidPath, kInvalidPath, InstallFailed(TitleName("Pimlo"), root + "Pimlo"), kInvalidPath,
                     InstallFailed(TitleName("Zig2"), root + "Zig2"), kInvalidPath, InstallFailed(TitleName("Nessa"), root + "Nessa")}),
              seen);
    EXPECT_FALSE(Exists("Z:\\proc\\Quenvik"));
    EXPECT_TRUE(Exists(Link("Pimlo")));
    EXPECT_EQ(Texts{}, WrittenOutside({menu}));
}

TEST_F(FaultMatrix, FileWhereATitleFolderShouldBe) {
    CreateDirectoryA("C:\\Program Files\\Quenvik", nullptr);
    WriteFile("C:\\Program Files\\Quenvik\\Pimlo", "in the way");
    Run();
    EXPECT_EQ(Texts{InstallFailed(TitleName("Pimlo"), "C:\\Program Files\\Quenvik\\Pimlo")}, seen);
    EXPECT_EQ("in the way", ReadFile("C:\\Program Files\\Quenvik\\Pimlo"));
    EXPECT_TRUE(Exists(Link("Pimlo")));
    EXPECT_TRUE(Exists("C:\\Program Files\\Quenvik\\Zig2\\Zig2.exe"));
    EXPECT_EQ(Texts{}, WrittenOutside({kInstallRoot, menu}));
}

struct RegistryFault {
    const char* name;
    std::function<void()> apply;
};
class RegistryValue : public FaultMatrix, public testing::WithParamInterface<RegistryFault> {};

TEST_P(RegistryValue, FallsBackToTheWindowsDrive) {
    GetParam().apply();
    Run(nullptr, [](SetupProcess&, HWND panel) {
        Click(panel, EntryOf("Nessa").buttonId);
        EXPECT_TRUE(PollUntil([] { return Launched("C:\\Quenvik\\Nessa\\Nessa.exe"); })) << "title 3 did not start";
    });
    EXPECT_EQ(Texts{}, seen);
    EXPECT_EQ((std::vector<std::string>{"Nessa", "Pimlo", "UNINST.EXE", "Zig2"}), ListFolder(kFallbackRoot));
    EXPECT_TRUE(Exists(std::string(kFallbackRoot) + "\\Pimlo\\Pimlo.exe"));
    EXPECT_FALSE(Exists(kInstallRoot));
    EXPECT_EQ(Texts{}, WrittenOutside({kFallbackRoot, menu}));
}

void SetRaw(DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                                "ProgramFilesDir", type, data, size));
}

INSTANTIATE_TEST_SUITE_P(
    FaultMatrix, RegistryValue,
    testing::Values(RegistryFault{"Absent", [] { Scenario::SetProgramFilesValue(nullptr); }},
                    RegistryFault{"Empty", [] { Scenario::SetProgramFilesValue(""); }},
                    RegistryFault{"TooLong", [] {
                                      const std::string value = "C:\\" + std::string(253, 'p');
                                      Scenario::SetProgramFilesValue(value.c_str());
                                  }},
                    RegistryFault{"FromTheCurrentDrivesRoot", [] { Scenario::SetProgramFilesValue("\\Programs"); }},
                    RegistryFault{"Relative", [] { Scenario::SetProgramFilesValue("Programs"); }},
                    RegistryFault{"RelativeToADrive", [] { Scenario::SetProgramFilesValue("C:Programs"); }},
                    RegistryFault{"NotAString", [] {
                                      const DWORD number = 7;
                                      SetRaw(REG_DWORD, &number, sizeof number);
                                  }}),
    [](const testing::TestParamInfo<RegistryFault>& info) { return std::string(info.param.name); });

TEST_F(FaultMatrix, ProgramsFolderUnavailable) {
    ASSERT_EQ(ERROR_SUCCESS,
              WriteRegistryString(HKEY_CURRENT_USER, kUserShellFolders, "Programs", "Q:\\no such drive\\Programs"));
    Run();
    EXPECT_EQ((Texts{kShortcutFailed, kShortcutFailed, kShortcutFailed, kShortcutFailed}), seen);
    EXPECT_TRUE(Exists("C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe"));
    EXPECT_FALSE(Exists("C:\\Quenvik"));
    EXPECT_FALSE(Exists("F:\\Quenvik"));
    EXPECT_EQ(Texts{}, WrittenOutside({kInstallRoot}));
}

TEST_F(FaultMatrix, RootLongEnoughToPass259Characters) {
    // The install root fits; each title's folder in it does not (the shortest, Zig2, by one), so
    // no program path does, nor the shortcut's target that would name it.
    const std::string base = "C:\\" + std::string(244, 'r');
    SetProgramFilesValue(base.c_str());
    Run();
    const std::string root = base + "\\Quenvik";
    ASSERT_EQ(256u, (root + "\\").size());
    EXPECT_EQ((Texts{kInvalidPath, kInvalidPath, kInvalidPath}), seen);
    EXPECT_TRUE(Exists(root));
    EXPECT_EQ(Texts{}, ListFolder(root));
    EXPECT_EQ(Texts{"Demo"}, ListFolder(menu));
    EXPECT_EQ(Texts{}, WrittenOutside({base, menu}));
    RemoveTree(base);
}

// The program-files value leaves room for Zig2's program and icon (258 or 259 characters) but
// not for Pimlo's or Nessa's (260 or 261): those two are refused and told, nothing is written
// past 259 characters, and Zig2's shortcut names its program whole. In letters of one byte and in
// é, which takes two in the setup's UTF-8: the limit counts characters.
struct ValueOf {
    std::size_t length;
    const wchar_t* letter;
    const char* name;
    friend void PrintTo(const ValueOf& value, std::ostream* out) { *out << value.name; }
};
class ProgramFilesValueOf : public FaultMatrix, public testing::WithParamInterface<ValueOf> {};

TEST_P(ProgramFilesValueOf, CharactersRefusesThePathsPast259AndCutsNone) {
    // In folders of at most 100 letters: the host names a file in at most 255 bytes.
    std::string base = "C:";
    for (std::size_t left = GetParam().length - 3; left > 0;) {
        const std::size_t n = left > 100 ? 100 : left;
        base += "\\";
        for (std::size_t i = 0; i < n; ++i) base += InCodePage(GetParam().letter);
        left -= n;
        if (left > 0) --left;
    }
    ASSERT_EQ(GetParam().length, base.size());
    // The run makes every level of it.
    const std::string top = base.substr(0, base.find('\\', 3));
    SetProgramFilesValue(base.c_str());
    Run(nullptr, [&](SetupProcess&, HWND panel) {
        Click(panel, EntryOf("Zig2").buttonId);
        EXPECT_TRUE(PollUntil([&] { return Launched(base + "\\Quenvik\\Zig2\\Zig2.exe"); })) << "title 2 did not start";
    });
    const std::string root = base + "\\Quenvik\\";
    const std::string zig2 = root + "Zig2\\Zig2.exe";
    ASSERT_EQ(GetParam().length + 22, zig2.size());
    EXPECT_EQ((Texts{kInvalidPath, kInvalidPath}), seen);
    EXPECT_EQ((Texts{"UNINST.EXE", "Zig2"}), ListFolder(root.substr(0, root.size() - 1)));
    EXPECT_EQ(ReadFile("F:\\Zig2\\Zig2.exe"), ReadFile(zig2));
    const std::string target = LinkTarget(WideOf(Link("Zig2")));
    EXPECT_EQ(WideOf(zig2), LongFormOf(target)) << target;
    EXPECT_EQ((Texts{"Demo", TitleName("Zig2")}), ListFolder(menu));
    const std::string written = SnapshotName(top);
    for (const auto& entry : after)
        if (entry.first.rfind(written, 0) == 0) {
            EXPECT_LE(MultiByteToWideChar(CP_UTF8, 0, entry.first.c_str(), -1, nullptr, 0) - 1, MAX_PATH - 1)
                << entry.first;
        }
    EXPECT_EQ(Texts{}, WrittenOutside({top, menu}));
    RemoveTree(top);
}

INSTANTIATE_TEST_SUITE_P(FaultMatrix, ProgramFilesValueOf,
                         testing::Values(ValueOf{236, L"r", "236"}, ValueOf{237, L"r", "237"},
                                         ValueOf{236, L"\u00E9", "236Accented"}, ValueOf{237, L"\u00E9", "237Accented"}),
                         [](const testing::TestParamInfo<ValueOf>& info) { return std::string(info.param.name); });

// A program-files value outside the Western European code page, `C:\Programy \u0141\u00F3d\u017A`:
// the setup, in UTF-8, installs there by the folder's own name, whether the folder is there yet
// or not, as into any other; no look-alike `C:\Programy Lodz` is made, in Wine's eyes or the
// host's, and nothing goes under the Windows drive instead.
class ProgramFilesOutsideTheCodePage : public FaultMatrix, public testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        RemoveTree(kFolder);
        FaultMatrix::TearDown();
    }
    static inline const std::wstring kFolder = L"C:\\Programy \x0141\x00F3" L"d\x017A";
};

TEST_P(ProgramFilesOutsideTheCodePage, IsTheFolderByItsOwnNameAndNeverALookAlike) {
    if (GetParam()) {
        ASSERT_TRUE(CreateDirectoryW(kFolder.c_str(), nullptr));
    }
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(HKEY_LOCAL_MACHINE, kRegistryKey, "ProgramFilesDir", kFolder));
    Run();
    EXPECT_EQ(Texts{}, seen);
    for (const std::string& f : TitleFolders()) {
        const std::wstring installed = kFolder + L"\\Quenvik\\" + WideOf(f) + L"\\" + WideOf(f) + L".exe";
        EXPECT_EQ(ReadFile("F:\\" + f + "\\" + f + ".exe"), ReadFile(installed)) << f;
        // Read in this program's code page, the shortcut's target still names the program.
        EXPECT_EQ(installed, LongFormOf(LinkTarget(WideOf(Link(f))))) << LinkTarget(WideOf(Link(f)));
    }
    EXPECT_FALSE(Exists(kFallbackRoot));
    EXPECT_EQ(Texts{}, ::WrittenOutside(before, after, {menu}, {kFolder}));
    const std::vector<std::string> names = HostNames(L"C:\\");
    ASSERT_NE(names.end(), std::find(names.begin(), names.end(), "windows")) << "no listing of drive C: from the host";
    std::vector<std::string> programy;
    for (const std::string& name : names)
        if (name.rfind("Programy", 0) == 0) programy.push_back(name);
    EXPECT_EQ(Texts{Utf8(L"Programy \x0141\x00F3" L"d\x017A")}, programy);
}

INSTANTIATE_TEST_SUITE_P(FaultMatrix, ProgramFilesOutsideTheCodePage, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FolderThere" : "FolderMissing");
                         });

TEST_F(FaultMatrix, SecondRunOverAFirst) {
    Run();
    ASSERT_EQ(Texts{}, seen);
    // Between the runs an installed copy was damaged, the copies were left read-only (as copies
    // from a CD once were), and title 1 changed on the disc.
    const std::string root = std::string(kInstallRoot) + "\\";
    const std::string copies[] = {root + "Pimlo\\Pimlo.exe", root + "Pimlo\\Pimlo.ico", root + "Zig2\\Zig2.exe"};
    WriteFile(root + "Zig2\\Zig2.exe", "damaged");
    for (const std::string& copy : copies) ASSERT_TRUE(SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetMediumWritable(true));
    WriteFile("F:\\Pimlo\\Pimlo.exe", "Pimlo, second edition");
    WriteFile("F:\\Pimlo\\Pimlo.ico", "Pimlo's second icon");
    Run();
    EXPECT_EQ(Texts{}, seen);
    EXPECT_EQ(Texts{}, WrittenOutside({kInstallRoot, menu}));
    EXPECT_EQ(4u, ListFolder(menu).size());
    EXPECT_EQ("Pimlo, second edition", ReadFile(root + "Pimlo\\Pimlo.exe"));
    EXPECT_EQ(ReadFile("F:\\Pimlo\\Pimlo.exe"), ReadFile(root + "Pimlo\\Pimlo.exe"));
    EXPECT_EQ("Pimlo's second icon", ReadFile(root + "Pimlo\\Pimlo.ico"));
    EXPECT_EQ(ReadFile("F:\\Zig2\\Zig2.exe"), ReadFile(root + "Zig2\\Zig2.exe"));
    for (const std::string& copy : copies)
        EXPECT_FALSE(GetFileAttributesA(copy.c_str()) & FILE_ATTRIBUTE_READONLY) << copy;
    EXPECT_TRUE(Exists(Link("Pimlo")));
}
}  // namespace
