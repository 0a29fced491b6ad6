#include <gtest/gtest.h>

#include <thread>

#include "platform/DeskUser.h"
#include "tests/support/DeskShell.h"
#include "tests/support/ImportSlot.h"

extern "C" void* g_impersonateSlot __asm__("__imp__ImpersonateLoggedOnUser@4");

namespace {
// Whether the calling thread acts as another token than the process's own.
bool Impersonating() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return false;
    CloseHandle(token);
    return true;
}

struct LookupCase {
    const char* name;
    bool none, refuseProcess, refuseToken;
    bool found;
};
class DeskUserLookup : public testing::TestWithParam<LookupCase> {};

// The shell's process is opened for what opening its token needs, and its token for querying,
// impersonating and duplicating; any step that fails gives no one, and nothing is asked after it.
TEST_P(DeskUserLookup, IsTheShellsTokenOrNoOne) {
    const LookupCase& c = GetParam();
    DeskShell shell;
    shell.none = c.none;
    shell.refuseProcess = c.refuseProcess;
    shell.refuseToken = c.refuseToken;
    ASSERT_NE(GetCurrentProcessId(), shell.ProcessId()) << "the stand-in shell is no other process";
    const KernelObject user = OpenDeskUser();
    EXPECT_EQ(c.found, static_cast<bool>(user));
    EXPECT_EQ(c.none ? 0u : static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION), shell.ProcessAccess());
    EXPECT_EQ(c.none || c.refuseProcess ? 0u : static_cast<DWORD>(TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE),
              shell.TokenAccess());
    if (!user) return;
    EXPECT_EQ(shell.Token(), user.get()) << "not the token of the shell's process";
    TOKEN_TYPE type{};
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(user.get(), TokenType, &type, sizeof type, &size));
    EXPECT_EQ(TokenPrimary, type);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, DeskUserLookup,
    testing::Values(LookupCase{"Running", false, false, false, true}, LookupCase{"None", true, false, false, false},
                    LookupCase{"ProcessRefused", false, true, false, false},
                    LookupCase{"TokenRefused", false, false, true, false}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// Only the thread in the scope acts as the user, and only for the scope.
TEST(ActingAs, ImpersonatesOnThisThreadForTheScopeOnly) {
    DeskShell shell;
    const KernelObject user = OpenDeskUser();
    ASSERT_TRUE(user);
    ASSERT_FALSE(Impersonating());
    bool other = true;
    {
        const ActingAs as(user.get());
        EXPECT_TRUE(as);
        EXPECT_TRUE(Impersonating());
        std::thread([&] { other = Impersonating(); }).join();
    }
    EXPECT_FALSE(other) << "another thread acted as the user";
    EXPECT_FALSE(Impersonating()) << "the thread still acts as the user after the scope";
    HANDLE token = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_TOKEN), GetLastError());
}

TEST(ActingAs, NoOneLeavesTheThreadAsItIs) {
    const ActingAs as(nullptr);
    EXPECT_TRUE(as);
    EXPECT_FALSE(Impersonating());
}

BOOL WINAPI RefusedImpersonation(HANDLE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// A user who cannot be taken on is told to the caller, which then does nothing for them.
TEST(ActingAs, AUserWhoCannotBeTakenOnIsFalse) {
    DeskShell shell;
    const KernelObject user = OpenDeskUser();
    ASSERT_TRUE(user);
    ImportSwap refused(g_impersonateSlot, reinterpret_cast<void*>(&RefusedImpersonation));
    const ActingAs as(user.get());
    EXPECT_FALSE(as);
    EXPECT_FALSE(Impersonating());
}
}  // namespace
