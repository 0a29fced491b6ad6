// A title whose files cannot be put in place is told once, in words that name the cause: no room
// on the disk, a disc that cannot be read, the title running. The full disk and the scratched
// disc are real media that only root can mount (tools/fixtures.sh), as in HardMediaTest.cpp.

#include "tests/e2e/Scenario.h"
#include "tests/support/Fixtures.h"

namespace {
using Texts = std::vector<std::string>;

void EmptyDrive(const std::string& drive) {
    for (const std::string& name : ListFolder(drive)) RemoveTree(drive + "\\" + name);
}

// The sample program with bytes appended, `size` in all: a program with such an overlay still runs.
std::string Edition(std::size_t size) {
    std::string edition = ReadFile("D:\\Pimlo\\Pimlo.exe");
    edition.resize(size, 'e');
    return edition;
}

// Writes over a file that the medium's copy left read-only, which Wine run by a user, as
// Windows, would not write into.
void Replace(const std::string& path, const std::string& content) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteFile(path, content);
}

class CopyCause : public Scenario {
protected:
    void TearDown() override {
        Scenario::TearDown();
        for (const char* drive : {"H:", "J:"})
            if (Exists(std::string(drive) + "\\")) EmptyDrive(drive);
    }
};

TEST_F(CopyCause, NoRoomOnTheDiskIsToldAsSuch) {
    REQUIRE_FIXTURE("H:", "a volume of 8 MiB");
    EmptyDrive("H:");
    SetProgramFilesValue("H:\\Program Files");
    CopyTree("D:\\", "F:\\");
    Replace("F:\\Pimlo\\Pimlo.exe", Edition(9 << 20));
    EXPECT_EQ(Texts{DiskFull(TitleName("Pimlo"))}, RunEveryTitle("F:\\SETUP.EXE"));
    const std::string root = "H:\\Program Files\\Quenvik\\";
    EXPECT_EQ(Texts{"Pimlo.ico"}, ListFolder(root + "Pimlo"));
    EXPECT_EQ(ReadFile("D:\\Zig2\\Zig2.exe"), ReadFile(root + "Zig2\\Zig2.exe"));
}

TEST_F(CopyCause, ADiscThatCannotBeReadIsToldAsSuch) {
    REQUIRE_FIXTURE("I:", "a disc whose reads fail past 2 MB");
    REQUIRE_FIXTURE("J:", "the files of that disc");
    EmptyDrive("J:");
    CopyTree("D:\\", "J:\\");
    Replace("J:\\Pimlo\\Pimlo.exe", Edition(4 << 20));
    EXPECT_EQ(Texts{CopyFailed(TitleName("Pimlo"))}, RunEveryTitle("I:\\SETUP.EXE"));
    EXPECT_EQ(Texts{"Pimlo.ico"}, ListFolder(kInstallRoot + "\\Pimlo"));
}

TEST_F(CopyCause, ATitleRunningIsToldToBeClosedAndKeepsItsProgram) {
    CopyTree("D:\\", "F:\\");
    ASSERT_EQ(Texts{}, RunEveryTitle("F:\\SETUP.EXE"));
    const std::string program = kInstallRoot + "\\Pimlo\\Pimlo.exe";
    const std::string installed = ReadFile(program);
    std::string command = "\"" + program + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION running = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &running));
    CloseHandle(running.hThread);
    CloseHandle(running.hProcess);
    ASSERT_TRUE(PollUntil([&] { return Launched(program); })) << "the installed title did not start";
    Replace("F:\\Pimlo\\Pimlo.exe", Edition(1 << 20));

    EXPECT_EQ(Texts{TitleInUse(TitleName("Pimlo"))}, RunEveryTitle("F:\\SETUP.EXE"));
    EXPECT_TRUE(ReadFile(program) == installed) << "the running title's program was changed";
    EXPECT_EQ((Texts{"Pimlo.exe", "Pimlo.ico"}), ListFolder(kInstallRoot + "\\Pimlo"));
}
}  // namespace
