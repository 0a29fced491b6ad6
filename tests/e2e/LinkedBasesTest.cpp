// The two folders the setup takes as the system gives them, reached through a link: a
// program-files folder an administrator moved to another drive and linked back, and a Start menu
// that lies elsewhere (a profile moved to another drive). The links are made from the Linux side.
// Only what is below them is ours, and it is installed and taken off as anywhere else.

#include "platform/Handles.h"
#include "tests/e2e/Scenario.h"

namespace {
using Texts = std::vector<std::string>;

// The remover `remover` run quietly for the title installed as `folder`; its exit code, or -1
// when it did not start or end.
long RemoveQuietly(const std::string& remover, const std::string& folder) {
    std::string command = "\"" + remover + "\" /quiet " + folder;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &si, &pi)) return -1;
    CloseHandle(pi.hThread);
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, kTimeoutMs) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, code);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<long>(code);
}

struct Base {
    const char* name;
    bool programFiles;  // else the Start menu above the Programs folder
};

class LinkedBase : public Scenario, public testing::WithParamInterface<Base> {
protected:
    static constexpr const char* kLinkedPrograms = "C:\\Linked Programs";
    static constexpr const char* kMovedPrograms = "F:\\Moved Programs";
    static constexpr const char* kMovedStartMenu = "C:\\Moved Start Menu";

    void SetUp() override {
        Scenario::SetUp();
        root = kInstallRoot;
        if (GetParam().programFiles) {
            RemoveTree(kMovedPrograms);
            ASSERT_TRUE(CreateDirectoryA(kMovedPrograms, nullptr));
            ASSERT_TRUE(MakeHostLink(kLinkedPrograms, kMovedPrograms));
            linked = kLinkedPrograms;
            SetProgramFilesValue(kLinkedPrograms);
            root = std::string(kLinkedPrograms) + "\\Quenvik";
        } else {
            const std::string programs = ProgramsFolder();
            startMenu = programs.substr(0, programs.rfind('\\'));
            ASSERT_TRUE(SwapForHostLink(startMenu, kMovedStartMenu, kMovedStartMenu)) << startMenu;
            linked = startMenu;
        }
    }
    void TearDown() override {
        Scenario::TearDown();
        if (!linked.empty()) {
            EXPECT_TRUE(RemoveHostLink(linked));
        }
        if (!startMenu.empty()) {
            EXPECT_TRUE(MoveOnHost(kMovedStartMenu, startMenu));
        }
        RemoveTree(kMovedPrograms);
    }

    // Each title's program and icon under the root hold the medium's bytes, its shortcut and its
    // entry are there; or, with `present` false, none of them is.
    ::testing::AssertionResult Installed(const std::string& f, bool present) const {
        for (const char* ext : {".exe", ".ico"}) {
            const std::string file = root + "\\" + f + "\\" + f + ext;
            if (present && ReadFile(file) != ReadFile("D:\\" + f + "\\" + f + ext))
                return testing::AssertionFailure() << file << " does not hold the medium's bytes";
        }
        if (!present && Exists(root + "\\" + f)) return testing::AssertionFailure() << f << "'s folder stays";
        if (Exists(Link(f)) != present)
            return testing::AssertionFailure() << Link(f) << (present ? " is missing" : " stays");
        if (Listed(f) != present) return testing::AssertionFailure() << f << (present ? " is not listed" : " is listed");
        return testing::AssertionSuccess();
    }

    std::string root, linked, startMenu;
};

TEST_P(LinkedBase, IsTakenAsItIsAndExitZeroMeansTheTitleIsGone) {
    EXPECT_EQ(Texts{}, RunEveryTitle("D:\\SETUP.EXE"));
    for (const std::string& f : TitleFolders()) EXPECT_TRUE(Installed(f, true)) << f;
    EXPECT_TRUE(Exists(DemoLink()));

    for (const std::string& f : TitleFolders()) {
        EXPECT_EQ(0, RemoveQuietly(root + "\\UNINST.EXE", f)) << f;
        EXPECT_TRUE(Installed(f, false)) << f;
    }
    EXPECT_FALSE(Exists(menu)) << "the group stays after the last title";
}

INSTANTIATE_TEST_SUITE_P(Bases, LinkedBase,
                         testing::Values(Base{"ProgramFilesMovedToAnotherDrive", true},
                                         Base{"StartMenuElsewhere", false}),
                         [](const testing::TestParamInfo<Base>& info) { return std::string(info.param.name); });
}  // namespace
