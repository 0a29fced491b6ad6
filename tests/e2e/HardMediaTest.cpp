// Media that misbehave as real ones do: a disk that fills up, a scratched disc whose reads fail,
// a disc read at a CD's speed, one whose drive stalls on a read. Each is a real volume or a FUSE view that only root can mount
// (tools/fixtures.sh); the drives are those tools/wine-session.sh maps when they are there.

#include "tests/e2e/Scenario.h"
#include "tests/support/Fixtures.h"

namespace {
using Texts = std::vector<std::string>;

// A new edition of a title: the sample program with bytes appended, `size` in all. A program
// with such an overlay still runs.
std::string Edition(const std::string& program, std::size_t size) {
    std::string edition = program;
    const std::string filler = "second edition ";
    while (edition.size() < size) edition += filler;
    edition.resize(size);
    return edition;
}

// Writes over a file the medium's copy left read-only.
void Replace(const std::string& path, const std::string& content) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteFile(path, content);
}

void EmptyDrive(const std::string& drive) {
    for (const std::string& name : ListFolder(drive)) RemoveTree(drive + "\\" + name);
}

// The size of the copy under way in `folder` (a file named as the setup names its copies), or 0.
ULONGLONG CopyUnderWay(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\~???.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    FindClose(find);
    return (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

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

// What the notice answered while it was up.
struct Probes {
    int sent = 0;
    std::vector<int> unanswered;  // which of those sent found no answer
    DWORD ms = 0;                 // how long the notice was probed
    DWORD heldMs = 0;             // the longest the copy under way stood still meanwhile
};

// Sends the notice WM_NULL every 200 ms, each with a 1 s timeout (Windows calls a window hung
// when it has not answered for 5 s), until the panel or a box shows or the notice goes. Beside
// each, it looks at the copy under way in `folder`, if given: while a read stalls, its size holds.
Probes ProbeUntilTheNoticeGoes(const SetupProcess& setup, HWND notice, const std::string& folder = "") {
    Probes probes;
    const DWORD start = GetTickCount();
    ULONGLONG heldSize = 0;
    DWORD heldSince = start;
    while (IsWindow(notice) && Shown(notice) && !setup.Await(Visible(IsPanel), 0) &&
           !setup.Await(Visible(IsMessageBox), 0) && GetTickCount() - start < 4 * kTimeoutMs) {
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutA(notice, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
        if (!answered && IsWindow(notice) && Shown(notice)) probes.unanswered.push_back(probes.sent);
        ++probes.sent;
        if (!folder.empty()) {
            const ULONGLONG size = CopyUnderWay(folder);
            const DWORD now = GetTickCount();
            if (size == 0 || size != heldSize) {
                heldSize = size;
                heldSince = now;
            } else if (now - heldSince > probes.heldMs) {
                probes.heldMs = now - heldSince;
            }
        }
        Sleep(200);
    }
    probes.ms = GetTickCount() - start;
    return probes;
}

class HardMedia : public Scenario {
protected:
    void TearDown() override {
        Scenario::TearDown();
        for (const char* drive : {kSmallVolume, kScratchedFiles, kSlowFiles, kStallingFiles})
            if (Exists(std::string(drive) + "\\")) EmptyDrive(drive);
    }


    // Lays out a copy of the sample medium at `drive`.
    static void LayOut(const std::string& drive) {
        EmptyDrive(drive);
        CopyTree("D:\\", drive + "\\");
    }
};

TEST_F(HardMedia, AFullDiskKeepsTheInstalledProgramAndWithRoomAgainTheNewEditionInstalls) {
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

TEST_F(HardMedia, AReadErrorKeepsTheInstalledProgramAndIsToldOnce) {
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

TEST_F(HardMedia, TheNoticeAnswersThroughoutACopyFromADiscAtACdsSpeed) {
    REQUIRE_FIXTURE("K:", "a disc that reads at 7.8 MB/s");
    REQUIRE_FIXTURE("L:", "the files of that disc");
    LayOut(kSlowFiles);
    // About 5.4 s of reading at 52x.
    const std::string edition = Edition(ReadFile("D:\\Pimlo\\Pimlo.exe"), 40 << 20);
    Replace("L:\\Pimlo\\Pimlo.exe", edition);

    SetupProcess setup("K:\\SETUP.EXE");
    ASSERT_TRUE(Select(setup, {"Pimlo"})) << setup.Describe();
    HWND notice = setup.Await(Visible(IsNotice));
    ASSERT_TRUE(notice) << setup.Describe();
    const Probes probes = ProbeUntilTheNoticeGoes(setup, notice);
    EXPECT_EQ(std::vector<int>{}, probes.unanswered) << "of " << probes.sent << " messages sent to the notice";
    // The copy takes seconds; had it not, nothing above would show.
    EXPECT_GE(probes.sent, 10) << "the copy ended too soon to tell";

    HWND panel = nullptr;
    EXPECT_EQ(Texts{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(QuitAndEnd(setup, panel));
    EXPECT_TRUE(ReadFile(std::string(kInstallRoot) + "\\Pimlo\\Pimlo.exe") == edition);
}
// Each ended run leaves its copy under way beside the title's program; the next run removes it
// before it copies, whether the title was installed before or not, and the installed program
// stays whole meanwhile.
TEST_F(HardMedia, ARunEndedMidCopyLeavesNothingBehindOnceTheSetupRunsAgain) {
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
TEST_F(HardMedia, ALeftoverThatTakesTheRoomOfASmallVolumeDoesNotStopTheNextRun) {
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

// One read that takes 8 s, as a drive retrying a scratched sector: the notice answers throughout.
TEST_F(HardMedia, TheNoticeAnswersThroughAReadThatStallsForSeconds) {
    REQUIRE_FIXTURE("M:", "a disc whose reads stall");
    REQUIRE_FIXTURE("N:", "the files of that disc");
    LayOut(kStallingFiles);
    const std::string edition = Edition(ReadFile("D:\\Pimlo\\Pimlo.exe"), 12 << 20);
    Replace("N:\\Pimlo\\Pimlo.exe", edition);

    SetupProcess setup("M:\\SETUP.EXE");
    ASSERT_TRUE(Select(setup, {"Pimlo"})) << setup.Describe();
    HWND notice = setup.Await(Visible(IsNotice));
    ASSERT_TRUE(notice) << setup.Describe();
    // The stall is seen where it is, in the copy, not in how long the notice was up: on a busy
    // machine the notice may be found only after the read has begun to stall.
    const Probes probes = ProbeUntilTheNoticeGoes(setup, notice, kInstallRoot + "\\Pimlo");
    EXPECT_EQ(std::vector<int>{}, probes.unanswered) << "of " << probes.sent << " messages sent to the notice";
    EXPECT_GE(probes.heldMs, 5000u) << "no read was seen to stall for longer than Windows waits for a hung window, in "
                                    << probes.ms << " ms of probing";

    HWND panel = nullptr;
    EXPECT_EQ(Texts{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(QuitAndEnd(setup, panel));
    EXPECT_TRUE(ReadFile(kInstallRoot + "\\Pimlo\\Pimlo.exe") == edition);
}
}  // namespace
