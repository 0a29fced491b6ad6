// A title taken off as the user does it, from the list or by the entry's quiet command: the
// question, the boxes after it, the exit codes, and what is left on the machine.

#include "tests/e2e/RemoverScenario.h"

namespace {
using Removal = RemoverScenario;

TEST_F(Removal, RemovingTitleOneLeavesTitleThreeAndTheDemoAsTheyWere) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    const Snapshot before = DriveC();

    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_EQ("Voulez-vous supprimer " + TitleName("Pimlo") + " de votre ordinateur ?", question_.text);
    EXPECT_EQ("Tolvane Software", question_.caption);
    EXPECT_TRUE(question_.yesNo) << "not a Yes/No box";
    EXPECT_EQ("question", question_.icon);
    EXPECT_EQ(std::vector<std::string>{"information"}, boxIcons_);

    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_FALSE(Exists(MenuFolder("Pimlo")));
    EXPECT_FALSE(HasEntry("Pimlo"));
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Nessa|||" + TitleName("Nessa")}, ListedPrograms());
    // Everything else as it was: the same names, sizes and times of last writing.
    Snapshot expected;
    for (const auto& [path, stamp] : before)
        if (path.rfind(SnapshotName(Folder("Pimlo")), 0) != 0 && path.rfind(SnapshotName(MenuFolder("Pimlo")), 0) != 0)
            expected[path] = stamp;
    Snapshot after = DriveC();
    // The folders that held what went have a new time of last writing.
    for (const std::string& parent : {root.substr(0, root.size() - 1), menu})
        if (after.count(SnapshotName(parent))) after[SnapshotName(parent)] = expected[SnapshotName(parent)];
    EXPECT_EQ(expected, after);
    EXPECT_EQ(ReadFile("D:\\Nessa\\Nessa.exe"), ReadFile(Folder("Nessa") + "\\Nessa.exe"));
}

TEST_F(Removal, AnsweringNoChangesNothing) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    const Snapshot before = DriveC();
    EXPECT_EQ(std::vector<std::string>{}, Remove("Pimlo", false));
    EXPECT_EQ(before, DriveC());
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Pimlo|||" + TitleName("Pimlo")}, ListedPrograms());
}

// The last title takes the group, the demo's shortcut, the remover and the install root with it;
// the remover and the root go at the next start. A setup run before that start installs
// everything again, and the start leaves that alone.
TEST_F(Removal, TheLastTitleTakesEverythingOfOursByTheNextStart) {
    const Snapshot clean = DriveC();
    for (bool installAgainBeforeTheStart : {true, false}) {
        SCOPED_TRACE(installAgainBeforeTheStart ? "installed again before the start" : "then the start");
        ASSERT_EQ(std::vector<std::string>{}, Install({"Zig2"}));
        EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Zig2"))}, Remove("Zig2", true));
        EXPECT_FALSE(Exists(Folder("Zig2")));
        EXPECT_FALSE(Exists(menu)) << "the group or the demo's shortcut stays";
        EXPECT_EQ(std::vector<std::string>{}, ListedPrograms());
        EXPECT_FALSE(Exists(remover)) << "the remover stays under its name";

        if (installAgainBeforeTheStart) {
            ASSERT_EQ(std::vector<std::string>{}, Install({"Zig2"}));
            ASSERT_EQ(0, Restart());
            EXPECT_EQ(ReadFile("D:\\UNINST.EXE"), ReadFile(remover)) << "the start took the new remover";
            EXPECT_EQ(std::vector<std::string>{"Quenvik.Zig2|||" + TitleName("Zig2")}, ListedPrograms());
            EXPECT_TRUE(Exists(Folder("Zig2") + "\\Zig2.exe"));
        } else {
            ASSERT_EQ(0, Restart());
            // Nothing of ours, and nothing else, is left; the folders that held ours have a new time.
            EXPECT_EQ(std::vector<std::string>{}, WrittenOutside(clean, DriveC(), {kInstallRoot, menu}));
            EXPECT_FALSE(Exists(kInstallRoot));
            EXPECT_EQ(std::vector<std::string>{}, PendingRenames());
            for (const std::string& f : TitleFolders()) EXPECT_FALSE(HasEntry(f)) << f;
        }
    }
}

// Installed on a Western system, taken off on a Japanese one (code page 932, which has no e acute):
// the remover, in UTF-8 as the setup, finds the shortcut and the folders under the title's
// name as written, and nothing of ours is left by the next start.
TEST_F(Removal, InstalledUnder1252AndRemovedUnder932NothingIsLeft) {
    const Snapshot clean = DriveC();
    ASSERT_EQ(std::vector<std::string>{}, Install({"Zig2"}));
    ASSERT_TRUE(Exists(Link("Zig2")));
    EXPECT_EQ(0, RunUnderLocale(remover, "/quiet Zig2", HostLocale{"ja_JP.UTF-8"}));
    EXPECT_FALSE(Exists(Folder("Zig2")));
    EXPECT_FALSE(Exists(menu)) << "the group, the title's folder or shortcut, or the demo's, stays";
    EXPECT_FALSE(HasEntry("Zig2"));
    EXPECT_EQ(std::vector<std::string>{}, ListedPrograms());
    Program restart(SystemProgram("wineboot.exe") + " -r");
    ASSERT_EQ(0, restart.Exit(120000));
    EXPECT_EQ(std::vector<std::string>{}, WrittenOutside(clean, DriveC(), {kInstallRoot, menu}));
    EXPECT_FALSE(Exists(kInstallRoot));
    EXPECT_EQ(std::vector<std::string>{}, PendingRenames());
}

TEST_F(Removal, ARunningTitleIsToldOnceAndNothingChangesUntilItEnds) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    const std::string program = Folder("Pimlo") + "\\Pimlo.exe";
    {
        Program running("\"" + program + "\"");
        ASSERT_TRUE(PollUntil([&] { return Launched(program); })) << "the title did not start";
        const Snapshot before = DriveC();
        EXPECT_EQ(std::vector<std::string>{TitleName("Pimlo") + " est en cours d'utilisation. Fermez-le, puis recommencez."},
                  Remove("Pimlo", true));
        EXPECT_EQ(before, DriveC());
        EXPECT_TRUE(HasEntry("Pimlo"));
        CloseSampleTitles();
    }
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_FALSE(HasEntry("Pimlo"));
}

TEST_F(Removal, QuietlyNoBoxAndTheSameEndState) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    // A box would wait for an answer: the remover would not end.
    Program quiet(EntryString("Pimlo", "QuietUninstallString"));
    EXPECT_EQ(0, quiet.Exit());
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_FALSE(Exists(MenuFolder("Pimlo")));
    EXPECT_TRUE(Exists(Folder("Nessa") + "\\Nessa.exe"));
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Nessa|||" + TitleName("Nessa")}, ListedPrograms());
}

TEST_F(Removal, QuietExitCodesTellTheOutcome) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    // Title 3 stays installed throughout, so that the remover stays too.
    const struct {
        const char* arguments;
        long code;
    } cases[] = {
        {"/quiet", 1},           {"/quiet Bogus", 1},       {"/quiet Demo", 1},    {"/quiet Zig2", 2},
        {"/quiet ..\\Pimlo", 1}, {"/quiet Pimlo Nessa", 1}, {"PIMLO /QUIET", 0}, {"/quiet Pimlo", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Program quiet("\"" + remover + "\" " + c.arguments);
        EXPECT_EQ(c.code, quiet.Exit());
    }
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_TRUE(Exists(Folder("Nessa") + "\\Nessa.exe"));
}

// The entry cannot be taken off the list: the files are gone, and the user is told.
TEST_F(Removal, AnEntryThatCannotBeTakenOffEndsWithCode5) {
    for (bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "quiet" : "with boxes");
        ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
        // A key that holds another cannot be deleted: a program gone wrong wrote one there.
        HKEY stuck = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, (EntryKeyOf("Pimlo") + "\\Stuck").c_str(), 0,
                                                 nullptr, 0, KEY_WRITE, nullptr, &stuck, nullptr));
        RegCloseKey(stuck);

        long code = 0;
        if (quiet) {
            code = Quietly("Pimlo");
        } else {
            EXPECT_EQ((std::vector<std::string>{Question("Pimlo"), TitleName("Pimlo") +
                                                InCodePage(L" n'a pas pu \u00EAtre retir\u00E9 de la liste des "
                                                           L"programmes install\u00E9s.")}),
                      Run("\"" + remover + "\" Pimlo", &code));
        }
        EXPECT_EQ(5, code);
        EXPECT_FALSE(Exists(Folder("Pimlo")));
        EXPECT_FALSE(Exists(MenuFolder("Pimlo")));
        EXPECT_TRUE(HasEntry("Pimlo"));
        EXPECT_TRUE(Exists(Link("Nessa")));
        // Without it, a second try takes the entry off.
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, (EntryKeyOf("Pimlo") + "\\Stuck").c_str()));
        EXPECT_EQ(0, Quietly("Pimlo"));
        EXPECT_FALSE(HasEntry("Pimlo"));
        EXPECT_TRUE(ListIsTrue());
        ASSERT_EQ(0, Quietly("Nessa"));
    }
}

// Started by hand, with no title or one that is none of ours, the remover says what to do.
TEST_F(Removal, WithoutATitleOrWithAnotherTheBoxSaysWhatToDo) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    const Snapshot before = DriveC();
    long code = 0;
    EXPECT_EQ(std::vector<std::string>{InCodePage(L"Pour supprimer un titre, utilisez la liste des programmes "
                                                  L"install\u00E9s de Windows.")},
              Run("\"" + remover + "\"", &code));
    EXPECT_EQ(1, code);
    EXPECT_EQ(std::vector<std::string>{InCodePage(L"Ce titre ne fait pas partie de la collection Quenvik : rien "
                                                  L"n'a \u00E9t\u00E9 supprim\u00E9.")},
              Run("\"" + remover + "\" Bogus", &code));
    EXPECT_EQ(1, code);
    EXPECT_EQ(before, DriveC());
    EXPECT_TRUE(ListIsTrue());
}
}  // namespace
