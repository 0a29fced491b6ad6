#include <gtest/gtest.h>

#include "dialogs/LaunchDlg.h"
#include "platform/DeskUser.h"
#include "res/resource.h"
#include "tests/setup/PanelEntries.h"
#include "tests/support/DeskShell.h"
#include "tests/support/ImportSlot.h"

// The import slots the program's starts of other programs go through, as itself and as another
// account, and the copy of a token for the latter.
extern "C" void* g_createProcessSlot __asm__("__imp__CreateProcessA@40");
extern "C" void* g_createProcessWithTokenSlot __asm__("__imp__CreateProcessWithTokenW@36");
extern "C" void* g_duplicateTokenSlot __asm__("__imp__DuplicateTokenEx@24");

namespace {
// What each start was given, and as whom: "setup" as the setup itself, "desk" with a token. The
// error mode a started program gets shows only here: Wine gives every child mode 0, Windows the
// parent's unless told otherwise.
struct Start {
    std::string as, application, commandLine, folder;
    DWORD flags, startupFlags;
    WORD show;
    BOOL inherits;
    bool environment;
    DWORD logonFlags;
    HANDLE token;
};
std::vector<Start> g_starts;
// The objects each start handed back handles of, by name: an object is gone once its last
// handle is closed, as the panel must close them.
std::vector<std::string> g_handed;
// Each copy of a token the panel made: of which token, how, and the copy.
struct Copy {
    HANDLE from;
    DWORD access;
    SECURITY_IMPERSONATION_LEVEL level;
    TOKEN_TYPE type;
    HANDLE made;
};
std::vector<Copy> g_copies;
bool g_refuseCopy = false, g_refuseStartAsUser = false;
using DuplicateTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, LPSECURITY_ATTRIBUTES, SECURITY_IMPERSONATION_LEVEL, TOKEN_TYPE,
                                       PHANDLE);
DuplicateTokenFn g_realDuplicate = nullptr;

HANDLE Handed(const char* kind) {
    g_handed.push_back("LaunchStartTest." + std::string(kind) + "." + std::to_string(g_handed.size()));
    return CreateEventA(nullptr, TRUE, FALSE, g_handed.back().c_str());
}

std::string Text(const char* text) { return text ? text : "(none)"; }
std::string Text(const wchar_t* text) {
    if (!text) return "(none)";
    char narrow[1024] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
    return narrow;
}

BOOL WINAPI RecordStart(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                        BOOL inherits, DWORD flags, LPVOID environment, LPCSTR folder, LPSTARTUPINFOA startup,
                        LPPROCESS_INFORMATION started) {
    g_starts.push_back({"setup", Text(application), Text(commandLine), Text(folder), flags, startup->dwFlags,
                        startup->wShowWindow, inherits, environment != nullptr, 0, nullptr});
    *started = {Handed("process"), Handed("thread"), 1, 2};
    return TRUE;
}

BOOL WINAPI RecordStartAsUser(HANDLE token, DWORD logonFlags, LPCWSTR application, LPWSTR commandLine, DWORD flags,
                              LPVOID environment, LPCWSTR folder, LPSTARTUPINFOW startup,
                              LPPROCESS_INFORMATION started) {
    g_starts.push_back({"desk", Text(application), Text(commandLine), Text(folder), flags, startup->dwFlags,
                        startup->wShowWindow, FALSE, environment != nullptr, logonFlags, token});
    // What the system answers a caller without the right to impersonate.
    if (g_refuseStartAsUser) {
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return FALSE;
    }
    *started = {Handed("process"), Handed("thread"), 1, 2};
    return TRUE;
}

BOOL WINAPI RecordCopy(HANDLE from, DWORD access, LPSECURITY_ATTRIBUTES attributes, SECURITY_IMPERSONATION_LEVEL level,
                       TOKEN_TYPE type, PHANDLE made) {
    if (g_refuseCopy) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const BOOL copied = g_realDuplicate(from, access, attributes, level, type, made);
    g_copies.push_back({from, access, level, type, copied ? *made : nullptr});
    return copied;
}

// For one scope the starts are recorded, and nothing is started.
class StartsRecorded {
public:
    StartsRecorded() {
        g_starts.clear();
        g_handed.clear();
        g_copies.clear();
        g_realDuplicate = reinterpret_cast<DuplicateTokenFn>(m_copy.real());
    }

private:
    ImportSwap m_swap{g_createProcessSlot, reinterpret_cast<void*>(&RecordStart)};
    ImportSwap m_asUser{g_createProcessWithTokenSlot, reinterpret_cast<void*>(&RecordStartAsUser)};
    ImportSwap m_copy{g_duplicateTokenSlot, reinterpret_cast<void*>(&RecordCopy)};
};

void ClickEntry(HWND panel, int id) {
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(panel, id)));
}

void ExpectClosed(const std::vector<std::string>& handed) {
    for (const std::string& name : handed) {
        HANDLE left = OpenEventA(SYNCHRONIZE, FALSE, name.c_str());
        EXPECT_FALSE(left) << "the handle of " << name << " is left open";
        if (left) CloseHandle(left);
    }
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
        EXPECT_EQ("setup", start.as) << "started as another account, with no one at the desk";
        EXPECT_EQ(expected[i].program, start.application);
        EXPECT_EQ("\"" + expected[i].program + "\"", start.commandLine);
        EXPECT_EQ(expected[i].folder, start.folder);
        EXPECT_EQ(static_cast<DWORD>(CREATE_DEFAULT_ERROR_MODE), start.flags);
        EXPECT_EQ(static_cast<DWORD>(STARTF_USESHOWWINDOW), start.startupFlags);
        EXPECT_EQ(SW_SHOWMAXIMIZED, start.show);
        EXPECT_FALSE(start.inherits) << "the title inherits the setup's handles";
        EXPECT_FALSE(start.environment);
    }
    EXPECT_TRUE(g_copies.empty()) << "a token was copied with no one at the desk";
    ExpectClosed(g_handed);
}

struct UserCase {
    const char* name;
    bool refuseCopy, refuseStartAsUser;
    // As whom the title was started, in order: a start refused is followed by the next way.
    std::vector<std::string> starts;
};
class LaunchAsDeskUser : public testing::TestWithParam<UserCase> {};

// With someone at the desk the title runs as them, not elevated: a primary token copied from the
// shell's, given to CreateProcessWithTokenW with everything a start as the setup gets. Where the
// system refuses that (the right to impersonate not held, or no copy of the token), the title
// starts elevated as before, the same way.
TEST_P(LaunchAsDeskUser, StartsTheTitleAsThemOrElseAsTheSetup) {
    const UserCase& c = GetParam();
    DeskShell shell;
    const KernelObject user = OpenDeskUser();
    ASSERT_TRUE(user);
    CLaunchDlg panel;
    InstalledTick(panel, "Nessa") = 1;
    ProgramOf(panel, "Nessa") = "C:\\Program Files\\Quenvik\\Nessa\\Nessa.exe";
    panel.m_hDeskUser = user.get();
    ASSERT_TRUE(panel.Create());
    g_refuseCopy = c.refuseCopy;
    g_refuseStartAsUser = c.refuseStartAsUser;
    {
        StartsRecorded recorded;
        ClickEntry(panel.GetSafeHwnd(), EntryOf("Nessa").buttonId);
    }
    g_refuseCopy = g_refuseStartAsUser = false;
    panel.DestroyWindow();
    std::vector<std::string> as;
    for (const Start& start : g_starts) as.push_back(start.as);
    EXPECT_EQ(c.starts, as);
    for (const Start& start : g_starts) {
        SCOPED_TRACE(start.as);
        EXPECT_EQ("C:\\Program Files\\Quenvik\\Nessa\\Nessa.exe", start.application);
        EXPECT_EQ("\"C:\\Program Files\\Quenvik\\Nessa\\Nessa.exe\"", start.commandLine);
        EXPECT_EQ("C:\\Program Files\\Quenvik\\Nessa", start.folder);
        EXPECT_EQ(static_cast<DWORD>(CREATE_DEFAULT_ERROR_MODE), start.flags);
        EXPECT_EQ(static_cast<DWORD>(STARTF_USESHOWWINDOW), start.startupFlags);
        EXPECT_EQ(SW_SHOWMAXIMIZED, start.show);
        EXPECT_FALSE(start.environment) << "an environment block of the setup's";
        if (start.as != "desk") continue;
        EXPECT_EQ(0u, start.logonFlags);
        ASSERT_EQ(1u, g_copies.size());
        EXPECT_EQ(g_copies[0].made, start.token) << "started with another token than the copy";
    }
    if (!c.refuseCopy) {
        ASSERT_EQ(1u, g_copies.size());
        const Copy& copy = g_copies[0];
        EXPECT_EQ(user.get(), copy.from) << "not a copy of the shell's token";
        EXPECT_EQ(static_cast<DWORD>(TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY), copy.access);
        EXPECT_EQ(SecurityImpersonation, copy.level);
        EXPECT_EQ(TokenPrimary, copy.type);
    }
    ExpectClosed(g_handed);
}

INSTANTIATE_TEST_SUITE_P(
    LaunchStart, LaunchAsDeskUser,
    testing::Values(UserCase{"AsTheUser", false, false, {"desk"}},
                    UserCase{"StartAsTheUserRefused", false, true, {"desk", "setup"}},
                    UserCase{"TokenNotCopied", true, false, {"setup"}}),
    [](const testing::TestParamInfo<UserCase>& info) { return std::string(info.param.name); });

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
