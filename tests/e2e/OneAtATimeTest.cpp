// One setup or remover changes the install at a time: whoever holds the setup's name keeps the
// others from changing anything, and the list of installed programs tells the truth throughout.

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
}  // namespace
