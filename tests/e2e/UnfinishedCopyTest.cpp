// A copy that cannot finish, on real media: a disk that fills up, a scratched disc, a run ended
// in the middle of a copy. The installed program stays as it was and nothing is left behind.

#include "tests/e2e/MediaScenario.h"

namespace {
using Texts = std::vector<std::string>;
using UnfinishedCopy = MediaScenario;

// Ends the setup as the task manager does, once the copy it writes into `folder` has passed
// `bytes`: the stalling disc holds it there for seconds.
::testing::AssertionResult EndWhileCopying(SetupProcess& setup, const std::string& folder, ULONGLONG bytes) {
    HWND notice = setup.Await(Visible(IsNotice));
    if (!notice) return testing::AssertionFailure() << "no notice: " << setup.Describe();
    if (!PollUntil([&] { return CopyUnderWay(folder) >= bytes; }))
        return testing::AssertionFailure() << "no copy of " << bytes << " bytes under way in " << folder
                                           << " (" << CopyUnderWay(folder) << "): " << setup.Describe();
    DWORD pid = 0;
    GetWindowThreadProcessId(notice, &pid);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!process) return testing::AssertionFailure() << "cannot open the setup's process";
    const bool ended = TerminateProcess(process, 1) && WaitForSingleObject(process, kTimeoutMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    if (!ended) return testing::AssertionFailure() << "the setup did not end";
    return testing::AssertionSuccess();
}

TEST_F(UnfinishedCopy, AFullDiskKeepsTheInstalledProgramAndWithRoomAgainTheNewEditionInstalls) {
    REQUIRE_FIXTURE("H:", "a volume of 8 MiB");
    EmptyDrive(kSmallVolume);
    const std::string root = std::string(kSmallVolume) + "\\Program Files\\Quenvik\\";
    const std::string program = root + "Pimlo\\Pimlo.exe";
    SetProgramFilesValue("H:\\Program Files");
    // Room that can be given back later, more than the new edition takes beyond the old one.
    const std::string filler = std::string(kSmallVolume) + "\\filler";
    WriteFile(filler, std::string(1 << 20, 'f'));
    CopyTree("D:\\", "F:\\");

    ASSERT_EQ(Texts{}, RunEveryTitle("F:\\SETUP.EXE"));
    const std::string old = ReadFile(program);
    ASSERT_EQ(ReadFile("D:\\Pimlo\\Pimlo.exe"), old);

    // The new edition does not fit, not even in the room the old copy takes.
    ULARGE_INTEGER free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA("H:\\", &free, nullptr, nullptr));
    const std::size_t size = static_cast<std::size_t>(free.QuadPart) + old.size() + (256 << 10);
    const std::string edition = Edition(old, size);
    Replace("F:\\Pimlo\\Pimlo.exe", edition);

    EXPECT_EQ(Texts{DiskFull(TitleName("Pimlo"))}, RunEveryTitle("F:\\SETUP.EXE"));
    EXPECT_TRUE(ReadFile(program) == old) << "the installed program was not kept: " << ReadFile(program).size()
                                          << " bytes where " << old.size() << " stood";
    EXPECT_EQ((Texts{"Pimlo.exe", "Pimlo.ico"}), ListFolder(root + "Pimlo"));
    EXPECT_EQ((Texts{"Nessa", "Pimlo", "UNINST.EXE", "Zig2"}), ListFolder(root.substr(0, root.size() - 1)));
    EXPECT_EQ((Texts{"Program Files", "filler"}), ListFolder(kSmallVolume));

    ASSERT_TRUE(DeleteFileA(filler.c_str()));
    EXPECT_EQ(Texts{}, RunEveryTitle("F:\\SETUP.EXE"));
    EXPECT_TRUE(ReadFile(program) == edition) << "the new edition was not installed: " << ReadFile(program).size()
                                              << " bytes of " << edition.size();
    EXPECT_EQ((Texts{"Pimlo.exe", "Pimlo.ico"}), ListFolder(root + "Pimlo"));
}

TEST_F(UnfinishedCopy, AReadErrorKeepsTheInstalledProgramAndIsToldOnce) {
    REQUIRE_FIXTURE("I:", "a disc whose reads fail past 2 MB");
    REQUIRE_FIXTURE("J:", "the files of that disc");
    LayOut(kScratchedFiles);
    const std::string root = std::string(kInstallRoot) + "\\";
    const std::string program = root + "Pimlo\\Pimlo.exe";
    // Everything on the disc reads well below 2 MB: a first run from it installs.
    ASSERT_EQ(Texts{}, RunEveryTitle("I:\\SETUP.EXE"));
    const std::string old = ReadFile(program);
    ASSERT_EQ(ReadFile("D:\\Pimlo\\Pimlo.exe"), old);

    Replace("J:\\Pimlo\\Pimlo.exe", Edition(old, 4 << 20));
    EXPECT_EQ(Texts{CopyFailed(TitleName("Pimlo"))}, RunEveryTitle("I:\\SETUP.EXE"));
    EXPECT_TRUE(ReadFile(program) == old) << "the installed program was not kept: " << ReadFile(program).size()
                                          << " bytes where " << old.size() << " stood";
    EXPECT_EQ((Texts{"Pimlo.exe", "Pimlo.ico"}), ListFolder(root + "Pimlo"));
    EXPECT_EQ((Texts{"Nessa", "Pimlo", "UNINST.EXE", "Zig2"}), ListFolder(kInstallRoot));
}

// Each ended run leaves its copy under way beside the title's program; the next run removes it
// before it copies, whether the title was installed before or not, and the installed program
// stays whole meanwhile.
TEST_F(UnfinishedCopy, ARunEndedMidCopyLeavesNothingBehindOnceTheSetupRunsAgain) {
    REQUIRE_FIXTURE("M:", "a disc whose reads stall");
    REQUIRE_FIXTURE("N:", "the files of that disc");
    LayOut(kStallingFiles);
    const std::string folder = kInstallRoot + "\\Pimlo";
    const std::string program = folder + "\\Pimlo.exe";
    const std::string sample = ReadFile("D:\\Pimlo\\Pimlo.exe");
    const std::string editions[] = {Edition(sample, 12 << 20), Edition(sample + "2", 12 << 20)};
    for (const std::string& edition : editions) {
        SCOPED_TRACE(&edition == editions ? "first install" : "over an installed copy");
        const std::string before = Exists(program) ? ReadFile(program) : "";
        Replace("N:\\Pimlo\\Pimlo.exe", edition);
        {
            SetupProcess setup("M:\\SETUP.EXE");
            ASSERT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
            ASSERT_TRUE(EndWhileCopying(setup, folder, 3 << 20));
        }
        ASSERT_GT(CopyUnderWay(folder), 0u) << "the ended run left no copy behind";
        EXPECT_TRUE(ReadFile(program) == before) << "the installed program changed in the ended run";

        EXPECT_EQ(Texts{}, RunEveryTitle("N:\\SETUP.EXE"));
        EXPECT_TRUE(ReadFile(program) == edition) << ReadFile(program).size() << " bytes installed";
        EXPECT_EQ((Texts{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    }
    EXPECT_TRUE(TitlesInstalledFrom("N:\\"));
}

// On a small volume the leftover takes the room that the title needs.
TEST_F(UnfinishedCopy, ALeftoverThatTakesTheRoomOfASmallVolumeDoesNotStopTheNextRun) {
    REQUIRE_FIXTURE("H:", "a volume of 8 MiB");
    REQUIRE_FIXTURE("M:", "a disc whose reads stall");
    REQUIRE_FIXTURE("N:", "the files of that disc");
    EmptyDrive(kSmallVolume);
    LayOut(kStallingFiles);
    SetProgramFilesValue("H:\\Program Files");
    const std::string folder = std::string(kSmallVolume) + "\\Program Files\\Quenvik\\Pimlo";
    const std::string edition = Edition(ReadFile("D:\\Pimlo\\Pimlo.exe"), 6000000);
    Replace("N:\\Pimlo\\Pimlo.exe", edition);
    {
        SetupProcess setup("M:\\SETUP.EXE");
        ASSERT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
        ASSERT_TRUE(EndWhileCopying(setup, folder, 3 << 20));
    }
    ULARGE_INTEGER free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA("H:\\", &free, nullptr, nullptr));
    ASSERT_LT(free.QuadPart, edition.size()) << "the leftover leaves room for the title";

    EXPECT_EQ(Texts{}, RunEveryTitle("N:\\SETUP.EXE"));
    EXPECT_TRUE(ReadFile(folder + "\\Pimlo.exe") == edition);
    EXPECT_EQ((Texts{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    for (const char* title : {"Zig2", "Nessa"}) {
        const std::string installed = std::string(kSmallVolume) + "\\Program Files\\Quenvik\\" + title;
        EXPECT_EQ((Texts{std::string(title) + ".exe", std::string(title) + ".ico"}), ListFolder(installed));
    }
}
}  // namespace
