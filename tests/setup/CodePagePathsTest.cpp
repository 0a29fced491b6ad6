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

// The long name of the folder `path` reaches, through the wide functions.
std::wstring LongName(const std::string& path) {
    wchar_t wide[MAX_PATH], full[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    return GetLongPathNameW(wide, full, MAX_PATH) ? full : L"";
}

// The ANSI form of a name the code page cannot write is a look-alike ("Lukasz", "??"), another
// folder: such a Programs folder is given by its 8.3 form, which reaches the real one. One the
// code page writes comes back as it is.
TEST_F(ProgramsFolderAt, IsTheRealFolderExactlyOrByItsShortForm) {
    const struct {
        const wchar_t* folder;
        std::string exact;  // empty where only the 8.3 form can name it
    } cases[] = {
        {L"C:\\\x0141ukasz Programs", ""},
        {L"C:\\\x5F20\x4F1F Programs", ""},
        {L"C:\\Jos\x00E9 Programs", "C:\\Jos\xE9 Programs"},
        {L"C:\\Plain Programs", "C:\\Plain Programs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exact.empty() ? "a name outside the code page" : c.exact);
        Use(c.folder);
        const std::string folder = ops.GetProgramsFolder();
        if (!c.exact.empty()) {
            EXPECT_EQ(c.exact, folder);
        }
        EXPECT_TRUE(LongName(folder) == c.folder) << "not the user's folder: " << folder;
    }
}

// Without the folder there is no 8.3 form either: unavailable, and no look-alike stands in.
TEST_F(ProgramsFolderAt, IsUnavailableWhenNoExactFormNamesIt) {
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(HKEY_CURRENT_USER, kUserShellFolders, "Programs",
                                                 std::wstring(L"C:\\\x0141ukasz Missing")));
    EXPECT_EQ("", ops.GetProgramsFolder());
}
}  // namespace
