// Which files go with a title and which stay: what the user wrote or changed stays with its
// folder and is named, what the setup left behind goes.

#include "tests/e2e/RemoverScenario.h"

namespace {
using KeptFiles = RemoverScenario;

TEST_F(KeptFiles, AFileTheTitleWroteStaysWithItsFolderAndTheUserIsToldWhere) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    const std::string saved = Folder("Pimlo") + "\\partie.sav";
    WriteFile(saved, "a saved game");

    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo")) + "\n\n" + FilesKept(Folder("Pimlo") + "\\")},
              Remove("Pimlo", true));
    EXPECT_EQ("a saved game", ReadFile(saved));
    EXPECT_EQ(std::vector<std::string>{"partie.sav"}, ListFolder(Folder("Pimlo")));
    EXPECT_FALSE(Exists(MenuFolder("Pimlo")));
    EXPECT_FALSE(HasEntry("Pimlo"));
}

// The user deleted the title's folder by hand: what is left goes, with no box for what was gone.
TEST_F(KeptFiles, ATitleWhoseFolderIsGoneLosesWhatIsLeft) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    RemoveTree(Folder("Pimlo"));
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_FALSE(Exists(MenuFolder("Pimlo")));
    EXPECT_FALSE(HasEntry("Pimlo"));
    EXPECT_TRUE(Exists(Link("Nessa")));
}

// A file of ours the user replaced or rewrote is theirs now: it stays with its folder, and the end
// box names every folder that keeps something, one line each.
TEST_F(KeptFiles, WhatTheUserChangedStaysAndEachFolderThatKeepsSomethingIsNamed) {
    const struct {
        const char* name;
        const char* file;
        bool sameSize;
    } cases[] = {{"a program of the user's", "Pimlo.exe", false}, {"an icon rewritten", "Pimlo.ico", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
        const std::string changed = Folder("Pimlo") + "\\" + c.file;
        const std::string other = Folder("Pimlo") + (c.sameSize ? "\\Pimlo.exe" : "\\Pimlo.ico");
        std::string content = c.sameSize ? ReadFile(changed) : "the user's own";
        if (c.sameSize) content[0] ^= 1;
        WriteFile(changed, content);
        // A time of last writing of its own, whatever the clock's resolution.
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        const ULONGLONG hourLater = ((ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime) + 36000000000ULL;
        const FILETIME later = {static_cast<DWORD>(hourLater), static_cast<DWORD>(hourLater >> 32)};
        {
            HANDLE file = CreateFileA(changed.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            SetFileTime(file, nullptr, nullptr, &later);
            CloseHandle(file);
        }
        WriteFile(MenuFolder("Pimlo") + "\\notes.txt", "the user's notes");
        // The shortcut goes even when edited: it starts the program that goes.
        WriteFile(Link("Pimlo"), ReadFile(Link("Pimlo")) + "edited");

        EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo")) + "\n\n" + FilesKept(Folder("Pimlo") + "\\") + "\n" +
                                           FilesKept(MenuFolder("Pimlo") + "\\")},
                  Remove("Pimlo", true));
        EXPECT_EQ(content, ReadFile(changed));
        EXPECT_FALSE(Exists(other));
        EXPECT_FALSE(Exists(Link("Pimlo")));
        EXPECT_EQ("the user's notes", ReadFile(MenuFolder("Pimlo") + "\\notes.txt"));
        EXPECT_FALSE(HasEntry("Pimlo"));
        EXPECT_TRUE(Exists(Link("Nessa")));
        RemoveTree(Folder("Pimlo"));
        RemoveTree(MenuFolder("Pimlo"));
        EXPECT_TRUE(ListIsTrue());
    }
}

// An entry written before the setup recorded its files: they go by the catalogue's names.
TEST_F(KeptFiles, AnEntryWithoutTheRecordRemovesByTheCataloguesNames) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    ASSERT_EQ(ERROR_SUCCESS, DeleteRegistryValue(HKEY_LOCAL_MACHINE, EntryKeyOf("Pimlo").c_str(), "QuenvikProgramRecord"));
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, EntryKeyOf("Pimlo").c_str(), "QuenvikIconRecord");
    WriteFile(Folder("Pimlo") + "\\Pimlo.ico", "rewritten");
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_TRUE(ListIsTrue());
}

// A read-only file of ours goes; when the removal is called off, the mark is back.
TEST_F(KeptFiles, AReadOnlyFileOfOursGoesAndKeepsItsMarkWhenNothingGoes) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    const std::string icon = Folder("Pimlo") + "\\Pimlo.ico";
    ASSERT_TRUE(SetFileAttributesA(icon.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesA(Link("Pimlo").c_str(), FILE_ATTRIBUTE_READONLY));
    {
        const std::string program = Folder("Pimlo") + "\\Pimlo.exe";
        Program running("\"" + program + "\"");
        ASSERT_TRUE(PollUntil([&] { return Launched(program); })) << "the title did not start";
        const Snapshot before = DriveC();
        EXPECT_EQ(3, Quietly("Pimlo"));
        EXPECT_EQ(before, DriveC());
        EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), GetFileAttributesA(icon.c_str()) & FILE_ATTRIBUTE_READONLY);
        CloseSampleTitles();
    }
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_FALSE(Exists(MenuFolder("Pimlo")));
    EXPECT_TRUE(ListIsTrue());
}

// What a killed setup left (its unfinished copies) and the removers of earlier removals go with the
// title and the last title, and none of it is called the user's.
TEST_F(KeptFiles, LeftoversOfASetupAndEarlierRemoversGo) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    WriteFile(Folder("Pimlo") + "\\~1A2.tmp", "half a copy");
    WriteFile(root + "~0F3.tmp", "half a remover");
    WriteFile(root + "UNI12AB.TMP", "an earlier remover");
    WriteFile(root + "uni3f.tmp", "an earlier remover");
    WriteFile(root + "~1A2.txt", "not a copy");
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_FALSE(Exists(root + "~0F3.tmp"));
    EXPECT_FALSE(Exists(root + "UNI12AB.TMP"));
    EXPECT_FALSE(Exists(root + "uni3f.tmp"));
    EXPECT_EQ("not a copy", ReadFile(root + "~1A2.txt"));
    EXPECT_TRUE(ListIsTrue());
}
}  // namespace
