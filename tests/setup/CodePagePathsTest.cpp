#include <gtest/gtest.h>

#include "tests/setup/SetupProbe.h"
#include "tests/support/Registry.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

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

// The long name of the folder `path` reaches, through the wide functions.
std::wstring LongName(const std::string& path) {
    wchar_t wide[MAX_PATH], full[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    return GetLongPathNameW(wide, full, MAX_PATH) ? full : L"";
}

// In UTF-8, the setup's code page, every name is written as it is: a user's Programs folder
// outside the Western European code page is given by its own name, never a look-alike
// ("Lukasz", "??") nor its 8.3 form.
TEST_F(ProgramsFolderAt, IsTheRealFolderByItsOwnName) {
    const wchar_t* const folders[] = {
        L"C:\\\x0141ukasz Programs",
        L"C:\\\x5F20\x4F1F Programs",
        L"C:\\Jos\x00E9 Programs",
        L"C:\\Plain Programs",
    };
    for (const wchar_t* wide : folders) {
        SCOPED_TRACE(Utf8(wide));
        Use(wide);
        const std::string folder = ops.GetProgramsFolder();
        EXPECT_EQ(Utf8(wide), folder);
        EXPECT_TRUE(LongName(folder) == wide) << "not the user's folder: " << folder;
    }
}

// A Programs folder that is not there is unavailable, and nothing stands in for it.
TEST_F(ProgramsFolderAt, IsUnavailableWhenItIsNotThere) {
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(HKEY_CURRENT_USER, kUserShellFolders, "Programs",
                                                 std::wstring(L"C:\\\x0141ukasz Missing")));
    EXPECT_EQ("", ops.GetProgramsFolder());
}
}  // namespace
