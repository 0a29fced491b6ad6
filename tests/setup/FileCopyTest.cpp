#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "install/Catalogue.h"
#include "install/FileCopy.h"
#include "platform/Handles.h"
#include "tests/setup/SecondRun.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ImportSlot.h"
#include "tests/support/NativeCalls.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

// The import slots the program's flushes and file openings go through; its renames and the
// openings below a held folder go through those of tests/support/NativeCalls.h.
extern "C" void* g_flushFileBuffersSlot __asm__("__imp__FlushFileBuffers@4");
extern "C" void* g_createFileSlot __asm__("__imp__CreateFileA@28");

namespace {
// Reading the medium stops short of the size it gave: a scratched disc, a file cut meanwhile.
// The file is cut while the copy runs, from a message dispatched during it.
TEST_F(SecondRun, AMediumFileThatEndsEarlyIsAFailedCopyAndKeepsTheInstalledProgram) {
    for (bool firstInstall : {false, true}) {
        SCOPED_TRACE(firstInstall ? "first install" : "second run");
        TestApp().boxes.clear();
        if (firstInstall) DeleteFileA(program.c_str());
        const DWORD attributes = GetFileAttributesA(program.c_str());
        const std::string medium = source + "Pimlo\\Pimlo.exe";
        WriteLargeFile(medium, 256 << 20);
        MessageWatcher watcher;
        bool cut = false;
        watcher.onMessage = [&] {
            FileHandle file(CreateFileA(medium.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
            cut = file && SetFilePointer(file.get(), 1 << 20, nullptr, FILE_BEGIN) == 1 << 20 &&
                  SetEndOfFile(file.get());
        };
        watcher.Post();
        Install();
        ASSERT_TRUE(cut) << "the medium's file was not cut while it was copied";
        if (firstInstall) {
            EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo")}, BoxTexts());
            EXPECT_EQ(std::vector<std::string>{"Pimlo.ico"}, ListFolder(folder)) << "a partial program";
        } else {
            ExpectProgramKept("program one", attributes, CopyFailed("Pimlo"));
        }
    }
}

// What the system's copy kept is kept: the bytes, the time of last writing, and the attributes
// but read-only. Wine run by a user stores hidden and system only on a file the user may write,
// so they are given to the medium's file before read-only is.
TEST_F(SecondRun, CopiesKeepTheTimeOfLastWritingAndEveryAttributeButReadOnly) {
    const std::string medium = source + "Pimlo\\Pimlo.exe";
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesA(medium.c_str(), kept));
    SYSTEMTIME when = {2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME written;
    SystemTimeToFileTime(&when, &written);
    {
        FileHandle file(CreateFileA(medium.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file && SetFileTime(file.get(), nullptr, nullptr, &written));
    }
    ASSERT_TRUE(SetFileAttributesA(medium.c_str(), kept | FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(kept | FILE_ATTRIBUTE_READONLY, GetFileAttributesA(medium.c_str()));
    ASSERT_TRUE(SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_READONLY));

    Install();
    EXPECT_TRUE(TestApp().boxes.empty());
    EXPECT_EQ("program two", ReadFile(program));
    EXPECT_EQ(kept, GetFileAttributesA(program.c_str()));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(0, CompareFileTime(&written, &data.ftLastWriteTime));
    EXPECT_TRUE(FileHandle(CreateFileA(program.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                       nullptr)))
        << "the installed copy cannot be written";
    EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
}

// A copy of seconds from a CD must not leave the notice unanswered: what was queued before it
// is dispatched while it runs.
TEST_F(SecondRun, QueuedMessagesAreDispatchedWhileAFileIsCopied) {
    WriteLargeFile(source + "Pimlo\\Pimlo.exe", 256 << 20);
    MessageWatcher watcher;
    std::vector<std::string> seen;
    std::string installed;
    watcher.onMessage = [&] {
        seen = ListFolder(folder);
        installed = ReadFile(program);
    };
    watcher.Post();
    Install();
    ASSERT_EQ(1, watcher.dispatched) << "not dispatched during the copy";
    EXPECT_EQ(3u, seen.size()) << "no copy under way beside the program and its icon";
    EXPECT_EQ("program one", installed) << "the program was replaced before its copy was whole";
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(256u << 20, data.nFileSizeLow);
    EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    EXPECT_TRUE(TestApp().boxes.empty());
}

using FlushFileBuffersFn = BOOL(WINAPI*)(HANDLE);
using CreateFileFn = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
NtSetInformationFileFn g_systemSet = nullptr;

// Windows puts no file in the place of a read-only one; Wine's rename, run by root, does.
LONG WINAPI MoveAsWindows(HANDLE file, void* status, void* information, ULONG size, int informationClass) {
    if (informationClass == kNtRenameClass) {
        const DWORD attributes = GetFileAttributesA(PathBelow(*static_cast<NtRename*>(information)).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return kStatusAccessDenied;
    }
    return g_systemSet(file, status, information, size, informationClass);
}

// Copies left read-only (by an older setup, or by hand) are replaced, silently, under the rule
// of Windows as well.
TEST_F(SecondRun, ReadOnlyInstalledCopiesAreReplacedAsOnWindows) {
    for (const std::string& f : {program, icon})
        ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        ImportSwap windowsRule(g_ntSetInformationFileSlot, reinterpret_cast<void*>(&MoveAsWindows));
        g_systemSet = reinterpret_cast<NtSetInformationFileFn>(windowsRule.real());
        Install();
    }
    EXPECT_TRUE(TestApp().boxes.empty()) << BoxTexts().front();
    EXPECT_EQ("program two", ReadFile(program));
    EXPECT_EQ("icon two", ReadFile(icon));
    for (const std::string& f : {program, icon}) {
        SCOPED_TRACE(f);
        EXPECT_FALSE(GetFileAttributesA(f.c_str()) & FILE_ATTRIBUTE_READONLY);
    }
    EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
}

// Windows' rule for a file that something holds for a moment (a scanner, the indexer, a second
// reader): the replace fails with `error` the first `failures` times. Each failure posts to the
// watcher, to tell whether the copy dispatched messages before it tried again.
struct HeldReplace {
    LONG error = 0;
    int failures = 0;
    int calls = 0;
    bool dispatchedBetweenTries = true;
    MessageWatcher* watcher = nullptr;
    NtSetInformationFileFn real = nullptr;
} g_held;

LONG WINAPI MoveHeldForAMoment(HANDLE file, void* status, void* information, ULONG size, int informationClass) {
    if (informationClass != kNtRenameClass) return g_held.real(file, status, information, size, informationClass);
    if (g_held.calls > 0 && g_held.watcher->dispatched < g_held.calls) g_held.dispatchedBetweenTries = false;
    if (g_held.calls++ < g_held.failures) {
        g_held.watcher->Post();
        return g_held.error;
    }
    return g_held.real(file, status, information, size, informationClass);
}

TEST_F(SecondRun, AReplaceHeldForAMomentIsTriedAgainWhileMessagesAreDispatched) {
    struct Case {
        const char* name;
        LONG error;
        int failures;
        CopyOutcome outcome;
    };
    const Case cases[] = {
        {"access denied twice", kStatusAccessDenied, 2, CopyOutcome::Copied},
        {"a sharing violation for over a second", kStatusSharingViolation, 6, CopyOutcome::Copied},
        {"a sharing violation for three seconds", kStatusSharingViolation, 12, CopyOutcome::Copied},
        {"a sharing violation that lasts", kStatusSharingViolation, 1000, CopyOutcome::InUse},
        {"a write-protected disk", kStatusWriteProtected, 1000, CopyOutcome::TargetFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(program, "program one");
        MessageWatcher watcher;
        g_held = HeldReplace{c.error, c.failures, 0, true, &watcher, nullptr};
        CopyOutcome outcome;
        {
            ImportSwap held(g_ntSetInformationFileSlot, reinterpret_cast<void*>(&MoveHeldForAMoment));
            g_held.real = reinterpret_cast<NtSetInformationFileFn>(held.real());
            outcome = CopyTo(source + "Pimlo\\Pimlo.exe", program);
        }
        EXPECT_EQ(Describe(c.outcome), Describe(outcome));
        EXPECT_TRUE(g_held.dispatchedBetweenTries) << "tried again without dispatching what came meanwhile";
        if (c.error == kStatusWriteProtected) {
            EXPECT_EQ(1, g_held.calls) << "tried again after a lasting failure";
        }
        if (c.outcome == CopyOutcome::InUse) {
            EXPECT_GT(g_held.calls, 3) << "hardly tried again";
        }
        EXPECT_EQ(c.outcome == CopyOutcome::Copied ? "program two" : "program one", ReadFile(program));
        EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    }
}

// What reached the replace and the flush, in order; the first flush fails with `flushError`
// unless 0, and those after it do not.
struct FlushRecord {
    std::vector<std::string> calls;
    DWORD flushError = 0;
    FlushFileBuffersFn realFlush = nullptr;
    NtSetInformationFileFn realSet = nullptr;
} g_flush;

BOOL WINAPI RecordedFlush(HANDLE file) {
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    g_flush.calls.push_back("flush of " + std::to_string(size.QuadPart) + " bytes");
    if (g_flush.flushError && g_flush.calls.size() == 1) {
        SetLastError(g_flush.flushError);
        return FALSE;
    }
    return g_flush.realFlush(file);
}

LONG WINAPI RecordedMove(HANDLE file, void* status, void* information, ULONG size, int informationClass) {
    if (informationClass == kNtRenameClass) g_flush.calls.push_back("replace");
    return g_flush.realSet(file, status, information, size, informationClass);
}

// The copy with its flushes and its replace noted in g_flush; the first flush fails with
// `flushError` when it is not 0.
CopyOutcome CopyRecordingFlushes(const std::string& from, const std::string& to, DWORD flushError) {
    g_flush = FlushRecord{{}, flushError, nullptr, nullptr};
    ImportSwap flush(g_flushFileBuffersSlot, reinterpret_cast<void*>(&RecordedFlush));
    ImportSwap move(g_ntSetInformationFileSlot, reinterpret_cast<void*>(&RecordedMove));
    g_flush.realFlush = reinterpret_cast<FlushFileBuffersFn>(flush.real());
    g_flush.realSet = reinterpret_cast<NtSetInformationFileFn>(move.real());
    return CopyTo(from, to);
}

// A power cut after the replace must not find the data of the new program still unwritten.
TEST_F(SecondRun, TheCopyIsFlushedWholeBeforeItTakesThePlaceOfTheInstalledProgram) {
    struct Case {
        const char* name;
        DWORD flushError;
        CopyOutcome outcome;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"flushed", 0, CopyOutcome::Copied, {"flush of 11 bytes", "replace"}},
        {"no room for the data", ERROR_DISK_FULL, CopyOutcome::DiskFull, {"flush of 11 bytes"}},
        {"a device error", ERROR_IO_DEVICE, CopyOutcome::TargetFailed, {"flush of 11 bytes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(program, "program one");
        const CopyOutcome outcome = CopyRecordingFlushes(source + "Pimlo\\Pimlo.exe", program, c.flushError);
        EXPECT_EQ(Describe(c.outcome), Describe(outcome));
        EXPECT_EQ(c.calls, g_flush.calls);
        EXPECT_EQ(c.flushError ? "program one" : "program two", ReadFile(program));
        EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    }
}

// From a disc at a CD's speed the copy is flushed while it is read, so that the disk writes while
// the disc delivers. A flush there that fails fails the copy, though the flushes after it succeed
// (the system tells a failed write-back once), and nothing of the copy is left.
TEST_F(SecondRun, AFlushBesideTheReadingThatFailsFailsTheCopy) {
    REQUIRE_FIXTURE("K:", "a disc that reads at 7.8 MB/s");
    REQUIRE_FIXTURE("L:", "the files of that disc");
    // Half a second of reading at the least: the copy flushes every quarter of a second.
    constexpr DWORD kBytes = 4 << 20;
    const std::string files = "L:\\FlushBesideTheReading.exe";
    WriteLargeFile(files, kBytes);
    const std::string whole = "flush of " + std::to_string(kBytes) + " bytes";
    struct Case {
        const char* name;
        DWORD flushError;
        CopyOutcome outcome;
    };
    const Case cases[] = {
        {"flushed", 0, CopyOutcome::Copied},
        {"a device error", ERROR_IO_DEVICE, CopyOutcome::TargetFailed},
        {"no room for the data", ERROR_DISK_FULL, CopyOutcome::DiskFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(program, "program one");
        const CopyOutcome outcome = CopyRecordingFlushes("K:\\FlushBesideTheReading.exe", program, c.flushError);
        EXPECT_EQ(Describe(c.outcome), Describe(outcome));
        ASSERT_FALSE(g_flush.calls.empty());
        EXPECT_NE(whole, g_flush.calls.front()) << "nothing flushed while the disc was read";
        const auto replace = std::find(g_flush.calls.begin(), g_flush.calls.end(), "replace");
        if (c.flushError) {
            EXPECT_EQ(g_flush.calls.end(), replace) << "replaced after a failed flush";
            EXPECT_EQ("program one", ReadFile(program));
        } else {
            // Flushed beside the reading, then flushed whole, then put in place.
            ASSERT_GE(g_flush.calls.size(), 3u);
            EXPECT_EQ(g_flush.calls.end() - 1, replace) << "not replaced last, once";
            EXPECT_EQ(whole, g_flush.calls[g_flush.calls.size() - 2]);
            EXPECT_TRUE(ReadFile(program) == ReadFile(files)) << "the copy is not the disc's file";
        }
        EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    }
    DeleteFileA(files.c_str());
}

// The names the copy tried for a file of its own beside the target; the first `failures` fail
// with `error`.
struct NameRecord {
    std::vector<std::string> tried;
    LONG error = 0;
    int failures = 0;
    NtCreateFileFn real = nullptr;
} g_names;

LONG WINAPI CreateWithNamesTaken(HANDLE* file, ACCESS_MASK access, void* attributes, void* status,
                                 LARGE_INTEGER* allocation, ULONG fileAttributes, ULONG share, ULONG disposition,
                                 ULONG options, void* extended, ULONG extendedSize) {
    if (disposition == kNtCreate) {
        g_names.tried.push_back(PathBelow(*static_cast<NtObject*>(attributes)));
        if (static_cast<int>(g_names.tried.size()) <= g_names.failures) return g_names.error;
    }
    return g_names.real(file, access, attributes, status, allocation, fileAttributes, share, disposition, options,
                        extended, extendedSize);
}

TEST_F(SecondRun, ATakenNameForTheCopyIsPassedOverAndAnyOtherFailureEndsIt) {
    struct Case {
        const char* name;
        LONG error;
        int failures;
        CopyOutcome outcome;
        std::size_t tries;
    };
    const Case cases[] = {
        {"three names taken", kStatusNameCollision, 3, CopyOutcome::Copied, 4},
        {"one taken", kStatusNameCollision, 1, CopyOutcome::Copied, 2},
        {"every name taken", kStatusNameCollision, 1 << 20, CopyOutcome::TargetFailed, 0x1000},
        {"a folder that may not be written", kStatusAccessDenied, 1, CopyOutcome::TargetFailed, 1},
        {"no room for one more file", kStatusDiskFull, 1, CopyOutcome::DiskFull, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(program, "program one");
        g_names = NameRecord{{}, c.error, c.failures, nullptr};
        CopyOutcome outcome;
        {
            ImportSwap create(g_ntCreateFileSlot, reinterpret_cast<void*>(&CreateWithNamesTaken));
            g_names.real = reinterpret_cast<NtCreateFileFn>(create.real());
            outcome = CopyTo(source + "Pimlo\\Pimlo.exe", program);
        }
        EXPECT_EQ(Describe(c.outcome), Describe(outcome));
        EXPECT_EQ(c.tries, g_names.tried.size());
        std::vector<std::string> distinct = g_names.tried;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(g_names.tried.size(), distinct.size()) << "a name tried twice";
        for (const std::string& name : g_names.tried)
            ASSERT_EQ(0, lstrcmpiA((folder + "\\").c_str(), name.substr(0, folder.size() + 1).c_str()))
                << "not beside the target: " << name;
        EXPECT_EQ(c.outcome == CopyOutcome::Copied ? "program two" : "program one", ReadFile(program));
        EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    }
}

// A run that was ended left its copies under way; the next copy into that folder removes them,
// and nothing that is not named as a copy is.
TEST_F(SecondRun, CopiesLeftByAnEndedRunAreRemovedAndNothingElse) {
    const std::vector<std::string> leftovers = {"~2E3.tmp", "~0A0.tmp", "~FFF.tmp"};
    const std::vector<std::string> others = {"~abc.tmp", "~2E3.tmp.txt", "~12.tmp", "~1234.tmp",
                                             "a~2E3.tmp", "~G00.tmp", "~2E3.dat", "2E3.tmp"};
    for (const std::string& name : leftovers) WriteFile(folder + "\\" + name, std::string(1 << 20, 'x'));
    // As the copy stands when its attributes are set before the replace.
    SetFileAttributesA((folder + "\\~0A0.tmp").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    for (const std::string& name : others) WriteFile(folder + "\\" + name, "the user's");
    ASSERT_TRUE(CreateDirectoryA((folder + "\\~0B0.tmp").c_str(), nullptr));
    WriteFile(folder + "\\~0B0.tmp\\inside", "the user's");

    Install();
    EXPECT_TRUE(TestApp().boxes.empty()) << BoxTexts().front();
    EXPECT_EQ("program two", ReadFile(program));
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"Pimlo.exe", "Pimlo.ico", "~0B0.tmp"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, ListFolder(folder));
    for (const std::string& name : others) EXPECT_EQ("the user's", ReadFile(folder + "\\" + name)) << name;
    EXPECT_EQ(std::vector<std::string>{"inside"}, ListFolder(folder + "\\~0B0.tmp"));
}

// The disc's files copied into the install root: the file is its own source, by the same name or
// by another (a hard link), and is left as it is.
TEST_F(SecondRun, AFileThatIsItsOwnSourceIsLeftAsItIs) {
    for (bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink ? "by a hard link" : "by the same name");
        std::string from = program;
        if (hardLink) {
            from = source + "Pimlo\\Pimlo.exe";
            ASSERT_TRUE(DeleteFileA(from.c_str()));
            ASSERT_TRUE(CreateHardLinkA(from.c_str(), program.c_str(), nullptr));
        }
        WIN32_FILE_ATTRIBUTE_DATA before, after;
        ASSERT_TRUE(GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &before));
        EXPECT_EQ("Copied", Describe(CopyTo(from, program)));
        EXPECT_EQ("program one", ReadFile(program));
        ASSERT_TRUE(GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &after));
        EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime)) << "rewritten";
        EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    }
}

// Each failure names its side: the medium, the room on the disk, a program in use, the rest.
TEST_F(SecondRun, TheOutcomeNamesTheSideThatFailed) {
    struct Case {
        const char* name;
        std::string from, to;
        std::function<std::function<void()>(const std::string& target)> hold;
        CopyOutcome outcome;
    };
    const auto nothing = [](const std::string&) { return std::function<void()>([] {}); };
    const Case cases[] = {
        {"no such file on the medium", source + "Pimlo\\Nothing.exe", program, nothing,
         CopyOutcome::SourceUnreadable},
        {"the installed program open without sharing", source + "Pimlo\\Pimlo.exe", program,
         &OpenWithoutSharing, CopyOutcome::InUse},
        {"no folder for the target", source + "Pimlo\\Pimlo.exe", install + "Nothing\\Pimlo.exe", nothing,
         CopyOutcome::TargetFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto release = c.hold(c.to);
        EXPECT_EQ(Describe(c.outcome), Describe(CopyTo(c.from, c.to)));
        release();
        EXPECT_EQ("program one", ReadFile(program));
        EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    }
}

// The same on media that fail for real: a volume that fills up, a disc whose reads fail.
TEST_F(SecondRun, TheOutcomeOfMediaThatFailNamesTheirSide) {
    REQUIRE_FIXTURE("H:", "a volume of 8 MiB");
    REQUIRE_FIXTURE("I:", "a disc whose reads fail past 2 MB");
    REQUIRE_FIXTURE("J:", "the files of that disc");
    const std::string big = dir + "\\big.exe";
    WriteLargeFile(big, 12 << 20);
    WriteLargeFile("J:\\Pimlo.exe", 4 << 20);
    struct Case {
        const char* name;
        std::string from, to, folder;
        CopyOutcome outcome;
    };
    const Case cases[] = {
        {"a small volume", big, "H:\\Pimlo.exe", "H:", CopyOutcome::DiskFull},
        {"a scratched disc", "I:\\Pimlo.exe", program, folder, CopyOutcome::SourceUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = ListFolder(c.folder);
        EXPECT_EQ(Describe(c.outcome), Describe(CopyTo(c.from, c.to)));
        EXPECT_EQ(before, ListFolder(c.folder)) << "something left beside the target";
    }
    EXPECT_EQ("program one", ReadFile(program));
    DeleteFileA("J:\\Pimlo.exe");
}
}  // namespace

namespace {
// Every name the copy opened, as given.
CreateFileFn g_realOpen = nullptr;
std::vector<std::string> g_openedNames;
HANDLE WINAPI NoteOpened(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                         DWORD flags, HANDLE model) {
    g_openedNames.push_back(name);
    return g_realOpen(name, access, share, security, disposition, flags, model);
}

struct ReadAheadCase {
    const char* name;
    DWORD bytes;           // of the program on the medium; past the read-ahead's 2 MiB in some
    bool aheadOfAnother;   // the read-ahead was of another file than the one copied
    int programOpenings;   // how often the medium's program was opened in all
};

// A file read ahead is copied byte for byte through the handle read ahead, whether the reading
// stopped at its end, at its limit or not at all; one read ahead of another file changes nothing.
TEST_F(SecondRun, AFileReadAheadIsCopiedWholeThroughTheSameOpening) {
    const ReadAheadCase cases[] = {
        {"small", 11, false, 1},
        {"past the read-ahead's limit", 5 * 1024 * 1024 + 3, false, 1},
        {"another file read ahead", 3 * 1024 * 1024, true, 1},
    };
    const std::string medium = source + "Pimlo\\Pimlo.exe";
    const std::string other = source + "Pimlo\\Pimlo.ico";
    for (const ReadAheadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLargeFile(medium, c.bytes);
        g_openedNames.clear();
        CopyOutcome outcome;
        {
            ImportSwap create(g_createFileSlot, reinterpret_cast<void*>(&NoteOpened));
            g_realOpen = reinterpret_cast<CreateFileFn>(create.real());
            ReadAheadOf(c.aheadOfAnother ? other : medium);
            outcome = CopyTo(medium, program);
        }
        EXPECT_EQ(Describe(CopyOutcome::Copied), Describe(outcome));
        EXPECT_TRUE(ReadFile(program) == ReadFile(medium)) << "the copy differs from the medium's file";
        EXPECT_EQ(c.programOpenings, std::count(g_openedNames.begin(), g_openedNames.end(), medium));
    }
}

// A file that was not there to be read ahead is opened by its copy as any other.
TEST_F(SecondRun, AFileMissingWhenReadAheadIsCopiedOnceItIsThere) {
    const std::string later = source + "Pimlo\\Later.exe";
    ReadAheadOf(later);
    WriteFile(later, "program three");
    EXPECT_EQ(Describe(CopyOutcome::Copied), Describe(CopyTo(later, program)));
    EXPECT_EQ("program three", ReadFile(program));
}
}  // namespace
