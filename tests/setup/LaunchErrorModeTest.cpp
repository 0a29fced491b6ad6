#include <gtest/gtest.h>

#include "dialogs/LaunchDlg.h"
#include "res/resource.h"
#include "tests/setup/PanelEntries.h"
#include "tests/support/ImportSlot.h"

// Not declared for the system version the program is built for; every version since has it.
extern "C" WINBASEAPI UINT WINAPI GetErrorMode(void);
// The import slot the program's calls to WinExec go through.
extern "C" void* g_winExecSlot __asm__("__imp__WinExec@8");

namespace {
// What each start was given, and the error mode in force at the call: a started program
// inherits that mode on Windows (Wine gives every child mode 0, so only here does it show).
struct Start {
    std::string commandLine;
    UINT show;
    UINT mode;
};
std::vector<Start> g_starts;

UINT WINAPI RecordStart(LPCSTR commandLine, UINT show) {
    g_starts.push_back({commandLine, show, GetErrorMode()});
    return 33;  // what WinExec gives for a program it started
}

// For one scope the calls to WinExec are recorded, and nothing is started.
class StartsRecorded {
public:
    StartsRecorded() { g_starts.clear(); }

private:
    ImportSwap m_swap{g_winExecSlot, reinterpret_cast<void*>(&RecordStart)};
};

void ClickEntry(HWND panel, int id) {
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(panel, id)));
}

struct ModeCase {
    const char* name;
    UINT process;  // the mode the process has when the panel starts a title
};
class LaunchErrorMode : public testing::TestWithParam<ModeCase> {};

// The installation run's quiet mode is not passed on: a title from the disc gets the system's
// prompt for the disc like any program the user starts.
TEST_P(LaunchErrorMode, IsTheProcessesOwnAtEachStart) {
    CLaunchDlg panel;
    InstalledTick(panel, "Pimlo") = 1;
    ProgramOf(panel, "Pimlo") = "C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe";
    ProgramOf(panel, kDemo.folder) = "D:\\Demo\\Demo.exe";
    ASSERT_TRUE(panel.Create());
    const UINT original = SetErrorMode(GetParam().process);
    {
        StartsRecorded recorded;
        ClickEntry(panel.GetSafeHwnd(), EntryOf("Pimlo").buttonId);
        ClickEntry(panel.GetSafeHwnd(), kDemo.buttonId);
    }
    const UINT after = SetErrorMode(original);
    panel.DestroyWindow();
    ASSERT_EQ(2u, g_starts.size());
    EXPECT_EQ("\"C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe\"", g_starts[0].commandLine);
    EXPECT_EQ("\"D:\\Demo\\Demo.exe\"", g_starts[1].commandLine);
    for (const Start& start : g_starts) {
        SCOPED_TRACE(start.commandLine);
        EXPECT_EQ(static_cast<UINT>(SW_SHOWMAXIMIZED), start.show);
        EXPECT_EQ(GetParam().process, start.mode);
    }
    EXPECT_EQ(GetParam().process, after);
}

INSTANTIATE_TEST_SUITE_P(
    LaunchPanel, LaunchErrorMode,
    testing::Values(ModeCase{"SystemDefault", 0}, ModeCase{"OwnFlag", SEM_NOGPFAULTERRORBOX},
                    // Started by a parent that had it: the process's own, passed on as any program would.
                    ModeCase{"StartedFailingCriticalErrors", SEM_FAILCRITICALERRORS}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The demo of a medium whose folder had no usable path has no program: its button starts nothing.
TEST(LaunchPanel, AnEntryWithoutAProgramStartsNothing) {
    CLaunchDlg panel;
    ASSERT_TRUE(panel.Create());
    StartsRecorded recorded;
    ClickEntry(panel.GetSafeHwnd(), kDemo.buttonId);
    panel.DestroyWindow();
    EXPECT_TRUE(g_starts.empty()) << g_starts.front().commandLine;
}
}  // namespace
