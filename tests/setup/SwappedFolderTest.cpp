// A folder the setup holds, swapped for a link from the Linux side at the worst moment: while a
// title's file is copied into it, or while a shortcut is written into it. Linux knows no share
// modes, so the hold that stops this on Windows does not stop it here. Nothing may then be made,
// cleared or renamed in what the link points to.

#include "tests/setup/ShortcutFixture.h"
#include "tests/support/ImportSlot.h"
#include "tests/support/Texts.h"

extern "C" void* g_flushSlot __asm__("__imp__FlushFileBuffers@4");
extern "C" void* g_streamSlot __asm__("__imp__CreateStreamOnHGlobal@12");

namespace {
using Texts = std::vector<std::string>;

// What the test swaps at the moment its hook is reached: `folder` moved aside and a link to the
// victim put at its name, once.
struct Swap {
    std::string folder, moved, victim;
    bool done = false;
    void* real = nullptr;
    bool Now() {
        if (done) return true;
        done = true;
        return SwapForHostLink(folder, moved, victim);
    }
} g_swap;

BOOL WINAPI SwapThenFlush(HANDLE file) {
    EXPECT_TRUE(g_swap.Now()) << "no swap of " << g_swap.folder;
    return reinterpret_cast<BOOL(WINAPI*)(HANDLE)>(g_swap.real)(file);
}

HRESULT WINAPI SwapThenStream(HGLOBAL memory, BOOL free, LPSTREAM* stream) {
    EXPECT_TRUE(g_swap.Now()) << "no swap of " << g_swap.folder;
    return reinterpret_cast<HRESULT(WINAPI*)(HGLOBAL, BOOL, LPSTREAM*)>(g_swap.real)(memory, free, stream);
}

class SwappedFolder : public OneEntryMedium {
protected:
    void SetUp() override {
        OneEntryMedium::SetUp();
        victim = dir + "\\victim";
        ASSERT_TRUE(CreateDirectoryA(victim.c_str(), nullptr));
        // What the steps after the swap would touch there: the target, a leftover copy's name.
        for (const char* name : {"Pimlo.exe", "~1A2.tmp", "keep.txt"})
            WriteFile(victim + "\\" + name, "theirs");
    }
    void TearDown() override {
        if (g_swap.done) {
            EXPECT_TRUE(RemoveHostLink(g_swap.folder));
        }
        g_swap = Swap{};
        OneEntryMedium::TearDown();
    }

    ::testing::AssertionResult VictimUntouched() const {
        const Texts names = ListFolder(victim);
        if (names != Texts{"Pimlo.exe", "keep.txt", "~1A2.tmp"})
            return testing::AssertionFailure() << "the link's target holds " << testing::PrintToString(names);
        for (const std::string& name : names) {
            const std::string path = victim + "\\" + name;
            if (ReadFile(path) != "theirs") return testing::AssertionFailure() << name << " was changed";
            if (GetFileAttributesA(path.c_str()) != FILE_ATTRIBUTE_ARCHIVE)
                return testing::AssertionFailure() << name << " has other attributes";
        }
        return testing::AssertionSuccess();
    }

    std::string victim;
};

TEST_F(SwappedFolder, ATitleFolderSwappedWhileItsProgramIsCopiedLeadsNothingToTheLinksTarget) {
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    ASSERT_EQ(Texts{}, BoxTexts());
    WriteFile(source + "Pimlo\\Pimlo.exe", "program two");
    g_swap = Swap{install + "Pimlo", install + "Pimlo moved", victim};
    {
        ImportSwap flush(g_flushSlot, reinterpret_cast<void*>(&SwapThenFlush));
        g_swap.real = flush.real();
        ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    }
    ASSERT_TRUE(g_swap.done) << "nothing was copied";
    EXPECT_TRUE(VictimUntouched());
    // The copy is told once as a failure at the target, and the title's own files stay as they were.
    EXPECT_EQ(Texts{InstallFailed("Pimlo title", install + "Pimlo")}, BoxTexts());
    EXPECT_EQ("program one", ReadFile(install + "Pimlo moved\\Pimlo.exe"));
}

TEST_F(SwappedFolder, AMenuFolderSwappedWhileItsShortcutIsWrittenGetsNothingThere) {
    const std::string menu = programs + "\\Quenvik\\Pimlo title";
    g_swap = Swap{menu, menu + " moved", victim};
    {
        ImportSwap stream(g_streamSlot, reinterpret_cast<void*>(&SwapThenStream));
        g_swap.real = stream.real();
        ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    }
    ASSERT_TRUE(g_swap.done) << "no shortcut was written";
    EXPECT_TRUE(VictimUntouched());
    EXPECT_EQ(Texts{kShortcutFailed}, BoxTexts());
    EXPECT_EQ("program one", ReadFile(install + "Pimlo\\Pimlo.exe")) << "the title is installed all the same";
}

// A hard link is no reparse point, and its final path is its own name: the shortcut is written to
// a file of its own and put over the name, and the file the link shares keeps its bytes.
using HardLinked = SwappedFolder;
TEST_F(HardLinked, AtTheShortcutsNameItsFileKeepsItsBytesOnASecondRun) {
    const std::string link = programs + "\\Quenvik\\Pimlo title\\Pimlo title.Lnk";
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    ASSERT_TRUE(DeleteFileA(link.c_str()));
    ASSERT_TRUE(MakeHostHardLink(link, victim + "\\keep.txt"));
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    EXPECT_EQ(Texts{}, BoxTexts());
    EXPECT_TRUE(VictimUntouched());
    Link saved;
    ASSERT_TRUE(LoadLink(link, &saved)) << "no shortcut at its name";
    EXPECT_EQ(install + "Pimlo\\Pimlo.exe", saved.target);
}
}  // namespace

namespace {
// The read-only mark belongs to the file, not to the name: a hard link at the program's name to
// a read-only file of the user's keeps the mark, and the copy is told as one that failed there.
TEST_F(HardLinked, AtTheProgramsNameAReadOnlyFileKeepsItsMark) {
    const std::string program = install + "Pimlo\\Pimlo.exe", theirs = victim + "\\keep.txt";
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    ASSERT_TRUE(DeleteFileA(program.c_str()));
    ASSERT_TRUE(SetFileAttributesA(theirs.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(MakeHostHardLink(program, theirs));
    WriteFile(source + "Pimlo\\Pimlo.exe", "program two");
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    EXPECT_EQ(Texts{InstallFailed("Pimlo title", install + "Pimlo")}, BoxTexts());
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesA(theirs.c_str()));
    ASSERT_TRUE(SetFileAttributesA(theirs.c_str(), FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(VictimUntouched());
}

// A link at the program's name to a file of the user's: what it leads to is neither read for the
// copy nor given other attributes, and the copy is told as one that failed there.
using LinkedFile = SwappedFolder;
TEST_F(LinkedFile, AtTheProgramsNameIsLeftAloneWithWhatItLeadsTo) {
    const std::string program = install + "Pimlo\\Pimlo.exe", theirs = victim + "\\Pimlo.exe";
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    ASSERT_TRUE(DeleteFileA(program.c_str()));
    ASSERT_TRUE(SetFileAttributesA(theirs.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(MakeHostLink(program, theirs));
    WriteFile(source + "Pimlo\\Pimlo.exe", "program two");
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    EXPECT_EQ(Texts{InstallFailed("Pimlo title", install + "Pimlo")}, BoxTexts());
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesA(theirs.c_str()));
    EXPECT_TRUE(RemoveHostLink(program));
    ASSERT_TRUE(SetFileAttributesA(theirs.c_str(), FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(VictimUntouched());
}
}  // namespace
