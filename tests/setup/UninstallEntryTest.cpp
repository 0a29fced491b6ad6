#include "install/UninstallEntry.h"
#include "platform/Handles.h"
#include "res/resource.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/Texts.h"

namespace {
// Which entry a run leaves for a title, after an earlier run that listed it.
class EntryOfASecondRun : public OneEntryMedium {
protected:
    void SetUp() override {
        OneEntryMedium::SetUp();
        ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
        ASSERT_TRUE(TestApp().boxes.empty()) << TestApp().boxes.front().text;
        uninstall::Entry entry;
        ASSERT_TRUE(uninstall::ReadEntry("Pimlo", &entry));
        menuFolder = entry.menuFolder;
        TestApp().boxes.clear();
    }
    std::string menuFolder;
};

TEST_F(EntryOfASecondRun, RecordsTheMenuFolderOfTheUserWhoInstalled) {
    EXPECT_EQ(programs + "\\Quenvik\\Pimlo title\\", menuFolder);
}

TEST_F(EntryOfASecondRun, AFailedCopyKeepsTheEntryOnlyWhileTheInstalledProgramIsThere) {
    // The medium has lost the title: the copy fails.
    ASSERT_TRUE(DeleteFileA((source + "Pimlo\\Pimlo.exe").c_str()));
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo title")}, BoxTexts());
    uninstall::Entry recorded;
    EXPECT_TRUE(uninstall::ReadEntry("Pimlo", &recorded)) << "the installed program is there, and its entry goes";

    TestApp().boxes.clear();
    ASSERT_TRUE(DeleteFileA((install + "Pimlo\\Pimlo.exe").c_str()));
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo title")}, BoxTexts());
    EXPECT_FALSE(uninstall::ReadEntry("Pimlo", &recorded)) << "an entry stays for a program that is gone";
}

// A value of the title's entry as the list reads it: a number as its digits, "<none>" without one.
std::string EntryValue(const std::string& folder, const char* name) {
    RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, uninstall::EntryKey(folder).c_str(), 0, KEY_QUERY_VALUE | uninstall::kListView,
                      key.put()) != ERROR_SUCCESS)
        return "<no entry>";
    char value[256] = {};
    DWORD type = 0, size = sizeof value - 1;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
        return "<none>";
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(value));
    return type == REG_SZ ? std::string(value) : "<type " + std::to_string(type) + ">";
}

std::vector<std::string> ListedVersion(const std::string& folder) {
    return {EntryValue(folder, "DisplayVersion"), EntryValue(folder, "VersionMajor"),
            EntryValue(folder, "VersionMinor")};
}

// The sample title carries file version 2.5.3.17 (and product version 2.5.0.0); a program
// without a version resource is a PE without one, or no PE at all.
const std::vector<std::string> kSampleVersion = {"2.5.3.17", "2", "5"};
const std::vector<std::string> kNoVersion = {"<none>", "<none>", "<none>"};
const char* const kWithoutVersion[] = {PLANTED_DLL, nullptr};

class EntryVersion : public OneEntryMedium {
protected:
    // Installs Pimlo with the bytes of `program` (the medium's own text without one).
    void InstallWith(const char* program) {
        WriteFile(source + "Pimlo\\Pimlo.exe", program ? ReadFile(program) : "program one");
        TestApp().boxes.clear();
        ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
        ASSERT_EQ(std::vector<std::string>{}, BoxTexts());
    }
};

// Each title's entry is listed with its own program's version, or with none; the titles written
// side by side, as one run writes them.
TEST_F(EntryVersion, IsTheProgramsFixedFileVersionOrNone) {
    ASSERT_NE("", ReadFile(SAMPLE_TITLE)) << SAMPLE_TITLE;
    const struct {
        const char* folder;
        const char* program;  // null: no PE at all
        std::vector<std::string> listed;
    } cases[] = {
        {"Pimlo", SAMPLE_TITLE, kSampleVersion},
        {"Zig2", PLANTED_DLL, kNoVersion},
        {"Nessa", nullptr, kNoVersion},
    };
    for (const auto& c : cases) {
        CreateDirectoryA(install.c_str(), nullptr);
        CreateDirectoryA((install + c.folder).c_str(), nullptr);
        WriteFile(install + c.folder + "\\" + c.folder + ".exe", c.program ? ReadFile(c.program) : "program");
        ASSERT_EQ(ERROR_SUCCESS, uninstall::WriteEntry(c.folder, install, c.folder, "", FileDigest(), nullptr)) << c.folder;
    }
    for (const auto& c : cases) {
        EXPECT_EQ(c.folder, EntryValue(c.folder, "DisplayName"));
        EXPECT_EQ(c.listed, ListedVersion(c.folder)) << c.folder;
    }
}

TEST_F(EntryVersion, ARewrittenEntryDropsTheOldOne) {
    for (const char* program : kWithoutVersion) {
        SCOPED_TRACE(program ? program : "no PE");
        InstallWith(SAMPLE_TITLE);
        ASSERT_EQ(kSampleVersion, ListedVersion("Pimlo"));
        InstallWith(program);
        EXPECT_EQ(kNoVersion, ListedVersion("Pimlo"));
    }
}

TEST_F(EntryOfASecondRun, TheDemoGetsNone) {
    CreateDirectoryA((source + "Demo").c_str(), nullptr);
    ops.InstallTitle(source, source, "Demo", "Demo", FALSE);
    uninstall::Entry recorded;
    EXPECT_FALSE(uninstall::ReadEntry("Demo", &recorded));
}
}  // namespace
