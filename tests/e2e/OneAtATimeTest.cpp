// One setup or remover changes the install at a time: whoever holds the setup's name keeps the
// others from changing anything, and the list of installed programs tells the truth throughout.

#include <windows.h>
#include <psapi.h>

#include "platform/Handles.h"
#include "tests/e2e/RemoverScenario.h"

namespace {
using OneAtATime = RemoverScenario;

// Whoever holds the setup's name, another user or a program, keeps every remover and setup from
// changing anything; each says so, quiet ones by exit code 7 alone.
TEST_F(OneAtATime, WhileSomeoneElseHoldsTheNameNothingChanges) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    const Snapshot before = DriveC();
    {
        KernelObject held(CreateMutexA(nullptr, FALSE, "Global\\TolvaneSoftware.QuenvikSetup"));
        ASSERT_TRUE(held);
        EXPECT_EQ(7, Quietly("Pimlo"));
        long code = 0;
        EXPECT_EQ(std::vector<std::string>{kAlreadyRunning}, Run("\"" + remover + "\" Pimlo", &code));
        EXPECT_EQ(7, code);
        EXPECT_EQ(std::vector<std::string>{kAlreadyRunning}, Run("\"" + remover + "\"", &code)) << "the name comes first";
        EXPECT_EQ(7, code);
        EXPECT_TRUE(SetupSaysBusyAndEnds());
    }
    EXPECT_EQ(before, DriveC());
    EXPECT_TRUE(ListIsTrue());
}

// A setup at its selection holds off a quiet remover; the setup then completes as it would.
TEST_F(OneAtATime, ASetupAtWorkHoldsOffTheRemover) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    SetupProcess setup;
    ASSERT_TRUE(setup.Await(Visible(IsSelection))) << setup.Describe();
    EXPECT_EQ(7, Quietly("Pimlo"));
    EXPECT_TRUE(Exists(Folder("Pimlo") + "\\Pimlo.exe"));
    EXPECT_EQ(std::vector<std::string>{}, InstallThrough(setup, {"Pimlo", "Zig2"}));
    EXPECT_EQ((std::vector<std::string>{"Quenvik.Pimlo|||" + TitleName("Pimlo"), "Quenvik.Zig2|||" + TitleName("Zig2")}),
              ListedPrograms());
    EXPECT_TRUE(ListIsTrue());
}

// With the remover's question open, a setup and a second remover started beside it change
// nothing; Yes then takes the last title off, and a new install before the next start keeps its
// remover through that start.
TEST_F(OneAtATime, WhileTheQuestionIsOpenASetupAndASecondRemoverWait) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    Program first("\"" + remover + "\" Pimlo");
    HWND question = AwaitRemoverBox();
    ASSERT_TRUE(question);
    EXPECT_EQ(Question("Pimlo"), MessageBoxText(question));
    EXPECT_TRUE(SetupSaysBusyAndEnds());
    EXPECT_EQ(7, Quietly("Pimlo"));
    EXPECT_TRUE(Exists(Folder("Pimlo") + "\\Pimlo.exe"));
    Click(question, IDYES);
    const HWND done = AwaitRemoverBox(question);
    ASSERT_TRUE(done);
    EXPECT_EQ(Removed(TitleName("Pimlo")), MessageBoxText(done));
    Click(done, IDOK);
    EXPECT_EQ(0, first.Exit());
    EXPECT_TRUE(ListIsTrue());

    ASSERT_EQ(std::vector<std::string>{}, Install({"Zig2"}));
    ASSERT_EQ(0, Restart());
    EXPECT_EQ(ReadFile("D:\\UNINST.EXE"), ReadFile(remover));
    EXPECT_TRUE(ListIsTrue());
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Zig2|||" + TitleName("Zig2")}, ListedPrograms());
}

// Two quiet removers of the last title at once: one removes it, the other waits its turn, finds
// nothing left or finds no program to start; the plain remover is never scheduled for the next start, so a new install keeps it.
TEST_F(OneAtATime, TwoRemoversAtOnceRemoveOnceAndANewInstallKeepsItsRemover) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
        Program a("\"" + remover + "\" /quiet Pimlo"), b("\"" + remover + "\" /quiet Pimlo");
        // The other waits its turn (7), finds nothing left (2), or cannot start at all: the first
        // has already renamed the program file away.
        auto lost = [](const Program& p, long code) { return code == 2 || code == 7 || !p.started(); };
        const long codeA = a.Exit(), codeB = b.Exit();
        EXPECT_TRUE((codeA == 0 && lost(b, codeB)) || (codeB == 0 && lost(a, codeA))) << codeA << ", " << codeB;
        for (const std::string& pair : PendingRenames())
            EXPECT_EQ(std::string::npos, pair.find("UNINST.EXE|")) << pair;
        EXPECT_TRUE(ListIsTrue());
    }
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    ASSERT_EQ(0, Restart());
    EXPECT_TRUE(Exists(remover));
    EXPECT_TRUE(ListIsTrue());
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Pimlo|||" + TitleName("Pimlo")}, ListedPrograms());
}
// Whether a process runs the program at `path`.
bool Runs(const std::string& path) {
    DWORD pids[1024], bytes = 0;
    if (!EnumProcesses(pids, sizeof pids, &bytes)) return false;
    for (DWORD i = 0; i < bytes / sizeof *pids; ++i) {
        const KernelObject process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pids[i]));
        if (!process) continue;
        char image[MAX_PATH] = {};
        GetModuleFileNameExA(process.get(), nullptr, image, MAX_PATH);
        if (lstrcmpiA(image, path.c_str()) == 0) return true;
    }
    return false;
}

// With the run's work done the panel holds nobody off: a quiet removal goes ahead beside it, and
// a click on the title it took off starts nothing and shows nothing, also where the removal left
// a program of the user's in the title's folder.
TEST_F(OneAtATime, BesideThePanelARemovalGoesAheadAndWhatItTookOffStartsNothing) {
    const struct {
        const char* name;
        bool usersProgram;
    } cases[] = {{"its program gone", false}, {"a program of the user's left there", true}};
    const std::string pimlo = Folder("Pimlo") + "\\Pimlo.exe", nessa = Folder("Nessa") + "\\Nessa.exe";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupProcess setup;
        ASSERT_TRUE(Select(setup, {"Pimlo", "Nessa"})) << setup.Describe();
        HWND panel = nullptr;
        ASSERT_EQ(std::vector<std::string>{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
        ASSERT_TRUE(panel) << setup.Describe();
        // A file no longer as the setup recorded it is the user's: the removal leaves it.
        if (c.usersProgram) {
            ASSERT_TRUE(Pad(pimlo, 1));
        }
        EXPECT_EQ(0, Quietly("Pimlo"));
        EXPECT_FALSE(HasEntry("Pimlo"));
        EXPECT_EQ(c.usersProgram, Exists(pimlo));

        Click(panel, EntryOf("Pimlo").buttonId);
        // The panel takes its clicks in order: once Nessa runs, Pimlo's click has been answered.
        Click(panel, EntryOf("Nessa").buttonId);
        EXPECT_TRUE(PollUntil([&] { return Launched(nessa); })) << "title 3 did not start";
        EXPECT_FALSE(Runs(pimlo)) << "the title taken off was started";
        for (HWND w : setup.Windows()) EXPECT_FALSE(Shown(w) && IsMessageBox(w)) << MessageBoxText(w);
        EXPECT_TRUE(Shown(panel));
        // Nessa may not have shown its window yet, by which the titles are found and closed.
        EXPECT_TRUE(PollUntil([&] {
            CloseSampleTitles();
            return !Runs(nessa);
        }));
        EXPECT_TRUE(QuitAndEnd(setup, panel));
        EXPECT_FALSE(Launched(pimlo));
        ClearLaunchRecord();
    }
}
}  // namespace
