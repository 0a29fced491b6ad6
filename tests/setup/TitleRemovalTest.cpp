#include <algorithm>

#include "install/UninstallEntry.h"
#include "platform/LateImports.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/ImportSlot.h"
#include "tests/support/Titles.h"
#include "uninstall/TitleRemoval.h"

extern "C" void* g_setFileInformationSlot __asm__("__imp__SetFileInformationByHandle@16");
extern "C" void* g_readFileSlot __asm__("__imp__ReadFile@20");

namespace {
const CatalogueEntry& Pimlo() { return EntryOf("Pimlo"); }

// A title the setup's own operations installed, then taken off by the remover's.
class InstalledTitle : public OneEntryMedium {
protected:
    void SetUp() override {
        OneEntryMedium::SetUp();
        ASSERT_STREQ("Pimlo", Pimlo().folder);
        Install();
        menuFolder = programs + "\\Quenvik\\Pimlo title\\";
    }
    void Install() {
        ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
        ASSERT_TRUE(TestApp().boxes.empty()) << TestApp().boxes.front().text;
    }
    // Removes the title as the remover does; the folders it says it kept.
    std::vector<std::string> Remove() {
        uninstall::Entry entry;
        EXPECT_TRUE(uninstall::ReadEntry("Pimlo", &entry));
        TitleRemoval removal(install, Pimlo(), "Pimlo title", entry, programs);
        EXPECT_EQ(kRemoved, removal.RemoveFiles());
        EXPECT_TRUE(removal.RemoveFoldersAndEntry());
        return removal.KeptFolders();
    }
    // Whether everything of the title is there as installed.
    ::testing::AssertionResult AllThere() const {
        for (const std::string& f : {install + "Pimlo\\Pimlo.exe", install + "Pimlo\\Pimlo.ico",
                                     menuFolder + "Pimlo title.Lnk"})
            if (!Exists(f)) return ::testing::AssertionFailure() << f << " is gone";
        return ::testing::AssertionSuccess();
    }
    std::string menuFolder;
};

// The system's answers to the deletion with POSIX semantics (FileDispositionInfoEx), as Windows
// before 1809 or a file system without them gives one, and as a refusal; every class asked for,
// in order.
struct Disposition {
    DWORD exError = 0;
    std::vector<int> classes;
    decltype(&SetFileInformationByHandle) real = nullptr;
    DWORD firstFlags = 0;  // of the first deletion asked for with POSIX semantics
} g_disposition;

BOOL WINAPI AnswerDisposition(HANDLE file, int informationClass, LPVOID information, DWORD size) {
    if (informationClass == kFileDispositionInfoEx && size == sizeof(DWORD) &&
        std::count(g_disposition.classes.begin(), g_disposition.classes.end(), kFileDispositionInfoEx) == 0)
        g_disposition.firstFlags = *static_cast<DWORD*>(information);
    g_disposition.classes.push_back(informationClass);
    if (informationClass == kFileDispositionInfoEx && g_disposition.exError) {
        SetLastError(g_disposition.exError);
        return FALSE;
    }
    return g_disposition.real(file, informationClass, information, size);
}

// Unknown to the system (Wine 8 itself answers 87), the older mark is used and the title goes whole.
TEST_F(InstalledTitle, WhereTheSystemHasNoPosixDeletionTheOlderMarkIsUsed) {
    for (const DWORD error : {ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION}) {
        SCOPED_TRACE(error);
        Install();
        g_disposition = Disposition{error, {}, nullptr, 0};
        {
            ImportSwap swap(g_setFileInformationSlot, reinterpret_cast<void*>(&AnswerDisposition));
            g_disposition.real = reinterpret_cast<decltype(&SetFileInformationByHandle)>(swap.real());
            EXPECT_EQ(std::vector<std::string>{}, Remove());
        }
        EXPECT_FALSE(Exists(install + "Pimlo"));
        EXPECT_FALSE(Exists(menuFolder));
        const std::vector<int>& asked = g_disposition.classes;
        const auto first = std::find(asked.begin(), asked.end(), kFileDispositionInfoEx);
        ASSERT_NE(asked.end(), first) << "the deletion with POSIX semantics was not asked for";
        EXPECT_NE(asked.end(), std::find(first, asked.end(), kFileDispositionInfo)) << "no older mark after it";
        // FILE_DISPOSITION_FLAG_DELETE, _POSIX_SEMANTICS and _IGNORE_READONLY_ATTRIBUTE.
        EXPECT_EQ(0x13u, g_disposition.firstFlags);
    }
}

// Refused for any other cause, the mark is not made the older way: after the wait the removal is
// told as denied, naming the folder, and nothing changed.
TEST_F(InstalledTitle, ADeletionRefusedAsDeniedIsToldSoAndChangesNothing) {
    uninstall::Entry entry;
    ASSERT_TRUE(uninstall::ReadEntry("Pimlo", &entry));
    g_disposition = Disposition{ERROR_ACCESS_DENIED, {}, nullptr, 0};
    {
        ImportSwap swap(g_setFileInformationSlot, reinterpret_cast<void*>(&AnswerDisposition));
        g_disposition.real = reinterpret_cast<decltype(&SetFileInformationByHandle)>(swap.real());
        TitleRemoval removal(install, Pimlo(), "Pimlo title", entry, programs);
        EXPECT_EQ(kDenied, removal.RemoveFiles());
        EXPECT_EQ(install + "Pimlo", removal.RefusedFolder());
    }
    const std::vector<int>& asked = g_disposition.classes;
    EXPECT_EQ(asked.end(), std::find(asked.begin(), asked.end(), kFileDispositionInfo)) << "marked the older way";
    EXPECT_GT(std::count(asked.begin(), asked.end(), kFileDispositionInfoEx), 2) << "not tried again";
    EXPECT_TRUE(AllThere());
    EXPECT_TRUE(uninstall::ReadEntry("Pimlo", &entry));
}

// The bytes read through the program's calls, in all.
unsigned long long g_bytesRead = 0;
using ReadFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
ReadFn g_realRead = nullptr;
BOOL WINAPI CountedRead(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    const BOOL done = g_realRead(file, buffer, size, read, overlapped);
    if (done && read) g_bytesRead += *read;
    return done;
}

// Only a file of the recorded size is read to compare its bytes: a file the user replaced with
// one of another size, however large, is kept unread.
TEST_F(InstalledTitle, OnlyAFileOfTheRecordedSizeIsRead) {
    const std::string program = install + "Pimlo\\Pimlo.exe";
    const std::string bytes = ReadFile(program);
    const struct {
        const char* name;
        std::string content;
        unsigned long long read;
        std::vector<std::string> kept;
    } cases[] = {
        {"another size", bytes + "more", 0, {install + "Pimlo\\"}},
        {"the same size", bytes, bytes.size(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install();
        WriteFile(program, c.content);
        ASSERT_TRUE(DeleteFileA((install + "Pimlo\\Pimlo.ico").c_str()));
        g_bytesRead = 0;
        {
            ImportSwap swap(g_readFileSlot, reinterpret_cast<void*>(&CountedRead));
            g_realRead = reinterpret_cast<ReadFn>(swap.real());
            EXPECT_EQ(c.kept, Remove());
        }
        EXPECT_EQ(c.read, g_bytesRead);
        EXPECT_EQ(!c.kept.empty(), Exists(program));
    }
}

TEST_F(InstalledTitle, GoesWholeWhenUnchanged) {
    EXPECT_EQ(std::vector<std::string>{}, Remove());
    EXPECT_FALSE(Exists(install + "Pimlo"));
    EXPECT_FALSE(Exists(menuFolder));
}
// What a setup that was ended left in the title's folder goes with it.
TEST_F(InstalledTitle, TakesTheUnfinishedCopiesAlong) {
    WriteFile(install + "Pimlo\\~1A2.tmp", "half a copy");
    WriteFile(install + "Pimlo\\~1a2.tmp.txt", "the user's");
    EXPECT_EQ(std::vector<std::string>{install + "Pimlo\\"}, Remove());
    EXPECT_EQ(std::vector<std::string>{"~1a2.tmp.txt"}, ListFolder(install + "Pimlo"));
}
}  // namespace

// An install root that cannot be found, in a base that is there or one that is not, says nothing
// of what is left of the title: nothing is touched, and the root is named.
TEST_F(InstalledTitle, AnInstallRootThatCannotBeFoundChangesNothing) {
    const std::string base = install.substr(0, install.find_last_of('\\', install.size() - 2) + 1);
    for (const std::string& root : {base + "NoSuchRoot\\", std::string("C:\\no-such-base\\Quenvik\\")}) {
        SCOPED_TRACE(root);
        uninstall::Entry entry;
        ASSERT_TRUE(uninstall::ReadEntry("Pimlo", &entry));
        TitleRemoval removal(root, Pimlo(), "Pimlo title", entry, programs);
        EXPECT_EQ(kUnverifiable, removal.RemoveFiles());
        EXPECT_EQ(root.substr(0, root.size() - 1), removal.RefusedFolder());
        EXPECT_TRUE(AllThere());
    }
}
