#include <gtest/gtest.h>

#include "dialogs/LaunchDlg.h"
#include "res/resource.h"
#include "tests/setup/PanelEntries.h"
#include "tests/support/ImportSlot.h"

// The import slot the program's starts of other programs go through.
extern "C" void* g_createProcessSlot __asm__("__imp__CreateProcessA@40");

namespace {
// What each start was given. The error mode a started program gets shows only here: Wine gives
// every child mode 0, Windows the parent's unless told otherwise.
struct Start {
    std::string application, commandLine, folder;
    DWORD flags, startupFlags;
    WORD show;
    BOOL inherits;
    bool environment;
};
std::vector<Start> g_starts;
// The objects each start handed back handles of, by name: an object is gone once its last
// handle is closed, as the panel must close them.
std::vector<std::string> g_handed;

HANDLE Handed(const char* kind) {
    g_handed.push_back("LaunchStartTest." + std::string(kind) + "." + std::to_string(g_handed.size()));
    return CreateEventA(nullptr, TRUE, FALSE, g_handed.back().c_str());
}

std::string Text(const char* text) { return text ? text : "(none)"; }

BOOL WINAPI RecordStart(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                        BOOL inherits, DWORD flags, LPVOID environment, LPCSTR folder, LPSTARTUPINFOA startup,
                        LPPROCESS_INFORMATION started) {
    g_starts.push_back({Text(application), Text(commandLine), Text(folder), flags, startup->dwFlags,
                        startup->wShowWindow, inherits, environment != nullptr});
    *started = {Handed("process"), Handed("thread"), 1, 2};
    return TRUE;
}

// For one scope the starts are recorded, and nothing is started.
class StartsRecorded {
public:
    StartsRecorded() {
        g_starts.clear();
        g_handed.clear();
    }

private:
    ImportSwap m_swap{g_createProcessSlot, reinterpret_cast<void*>(&RecordStart)};
};

void ClickEntry(HWND panel, int id) {
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(panel, id)));
}

// A title and the demo each start by their full path, in their own folder (the demo's on the
// disc), maximised, with the system's default error mode rather than the process's: the run's
// quiet mode, or one the setup was started with, is not passed on, so a title from the disc gets
// the system's prompt for the disc like any program the user starts.
TEST(LaunchStart, StartsEachEntryByItsPathInItsFolderMaximisedWithTheDefaultErrorMode) {
    CLaunchDlg panel;
    InstalledTick(panel, "Pimlo") = 1;
    ProgramOf(panel, "Pimlo") = "C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe";
    ProgramOf(panel, kDemo.folder) = "D:\\Demo\\Demo.exe";
    ASSERT_TRUE(panel.Create());
    const UINT original = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    {
        StartsRecorded recorded;
        ClickEntry(panel.GetSafeHwnd(), EntryOf("Pimlo").buttonId);
        ClickEntry(panel.GetSafeHwnd(), kDemo.buttonId);
    }
    SetErrorMode(original);
    panel.DestroyWindow();
    ASSERT_EQ(2u, g_starts.size());
    const struct {
        std::string program, folder;
    } expected[] = {{"C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe", "C:\\Program Files\\Quenvik\\Pimlo"},
                    {"D:\\Demo\\Demo.exe", "D:\\Demo"}};
    for (std::size_t i = 0; i < g_starts.size(); ++i) {
        const Start& start = g_starts[i];
        SCOPED_TRACE(expected[i].program);
        EXPECT_EQ(expected[i].program, start.application);
        EXPECT_EQ("\"" + expected[i].program + "\"", start.commandLine);
        EXPECT_EQ(expected[i].folder, start.folder);
        EXPECT_EQ(static_cast<DWORD>(CREATE_DEFAULT_ERROR_MODE), start.flags);
        EXPECT_EQ(static_cast<DWORD>(STARTF_USESHOWWINDOW), start.startupFlags);
        EXPECT_EQ(SW_SHOWMAXIMIZED, start.show);
        EXPECT_FALSE(start.inherits) << "the title inherits the setup's handles";
        EXPECT_FALSE(start.environment);
    }
    for (const std::string& name : g_handed) {
        HANDLE left = OpenEventA(SYNCHRONIZE, FALSE, name.c_str());
        EXPECT_FALSE(left) << "the handle of " << name << " is left open";
        if (left) CloseHandle(left);
    }
}

// The demo of a medium whose folder had no usable path has no program: its button starts nothing.
TEST(LaunchStart, AnEntryWithoutAProgramStartsNothing) {
    CLaunchDlg panel;
    ASSERT_TRUE(panel.Create());
    StartsRecorded recorded;
    ClickEntry(panel.GetSafeHwnd(), kDemo.buttonId);
    panel.DestroyWindow();
    EXPECT_TRUE(g_starts.empty()) << g_starts.front().commandLine;
}
}  // namespace
