#include <gtest/gtest.h>

#include "tests/setup/SetupProbe.h"
#include "tests/support/Registry.h"
#include "tests/support/TestSupport.h"

namespace {
// The user's Programs folder, as the prefix's shell folders give it, for one test.
class ProgramsFolderAt : public testing::Test {
protected:
    void TearDown() override {
        DeleteRegistryValue(HKEY_CURRENT_USER, kUserShellFolders, "Programs");
        for (const std::wstring& folder : made) RemoveDirectoryW(folder.c_str());
    }
    void Use(const std::wstring& folder) {
        made.push_back(folder);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
        ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(HKEY_CURRENT_USER, kUserShellFolders, "Programs", folder));
    }

    SetupProbe ops;
    std::vector<std::wstring> made;
};

// The ANSI form of a name the code page cannot write is a look-alike ("Lukasz", "??"), another
// folder: such a Programs folder is unavailable. One it writes exactly comes back exactly.
TEST_F(ProgramsFolderAt, IsGivenOnlyWhenTheCodePageWritesItExactly) {
    const struct {
        const wchar_t* folder;
        std::string expected;
    } cases[] = {
        {L"C:\\\x0141ukasz Programs", ""},
        {L"C:\\\x5F20\x4F1F Programs", ""},
        {L"C:\\Jos\x00E9 Programs", "C:\\Jos\xE9 Programs"},
        {L"C:\\Plain Programs", "C:\\Plain Programs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.empty() ? "a name outside the code page" : c.expected);
        Use(c.folder);
        EXPECT_EQ(c.expected, ops.GetProgramsFolder());
    }
}
}  // namespace
