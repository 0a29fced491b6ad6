#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/HeldFolder.h"
#include "platform/LateImports.h"
#include "tests/support/Files.h"
#include "tests/support/VictimFolder.h"
#include "tests/support/ImportSlot.h"

// What the level check reads of a handle: its volume and links, its reparse tag, its final path.
extern "C" void* g_getFileInformationSlot __asm__("__imp__GetFileInformationByHandle@8");
extern "C" void* g_getFileInformationExSlot __asm__("__imp__GetFileInformationByHandleEx@16");
extern "C" void* g_getFinalPathSlot __asm__("__imp__GetFinalPathNameByHandleW@16");

namespace {
// A base folder with a long name holding a folder and a file, a folder outside it the links
// point to, and the links, made from the Linux side as a hostile user would.
class HeldFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveTree(m_root);
        ASSERT_TRUE(CreateDirectoryA(m_root.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr));
        ASSERT_TRUE(m_victim.made());
        WriteFile(m_folder + "\\a.lnk", "ours");
        m_victim.Write("a.lnk", "theirs");
        ASSERT_TRUE(m_victim.Link(m_root + "\\linked folder"));
        ASSERT_TRUE(m_victim.Link(m_folder + "\\b.lnk", "a.lnk"));
    }
    void TearDown() override {
        EXPECT_TRUE(m_victim.Unlink());
        RemoveTree(m_root);
        EXPECT_TRUE(m_victim.Untouched()) << "cleaning up went through a link";
    }

    static std::string Short(const std::string& path) {
        char out[MAX_PATH];
        const DWORD n = GetShortPathNameA(path.c_str(), out, MAX_PATH);
        return n && n < MAX_PATH ? std::string(out, n) : std::string();
    }

    const std::string m_root = TempFolder() + "held-folder";
    const std::string m_folder = m_root + "\\Start Menu Folder";
    VictimFolder m_victim{TempFolder() + "held-folder-victim"};
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TEST_F(HeldFolderTest, ABaseIsTakenByAnyNameAndWhatItHoldsInAnyCase) {
    const std::string shortFolder = Short(m_folder);
    ASSERT_FALSE(shortFolder.empty());
    ASSERT_NE(shortFolder, m_folder) << "the fixture needs a folder whose 8.3 name differs";
    for (const std::string& base : {m_folder, m_folder + "\\", shortFolder}) {
        SCOPED_TRACE(base);
        const HeldFolder folder = HeldFolder::Base(base);
        ASSERT_TRUE(folder) << GetLastError();
        for (const char* name : {"a.lnk", "A.LNK"})
            EXPECT_TRUE(folder.Open(name, GENERIC_READ, FILE_SHARE_READ, kOpen)) << name << ": " << GetLastError();
    }
    const HeldFolder root = HeldFolder::Base(m_root);
    EXPECT_TRUE(root.Folder("start menu folder", kOpen)) << GetLastError();
}

// A link the user made to a folder of theirs is a base like any other: the Programs folder, or
// program files, may lie anywhere.
TEST_F(HeldFolderTest, ABaseBehindALinkIsTakenAsItIs) {
    const HeldFolder base = HeldFolder::Base(m_root + "\\linked folder");
    ASSERT_TRUE(base) << GetLastError();
    EXPECT_TRUE(base.Open("a.lnk", GENERIC_READ, FILE_SHARE_READ, kOpen)) << GetLastError();
    {
        const HeldFolder made = base.Folder("made");
        ASSERT_TRUE(made) << GetLastError();
        EXPECT_TRUE(made.made());
    }
    EXPECT_TRUE(Exists(m_victim / "made"));
    ASSERT_TRUE(RemoveDirectoryA((m_victim / "made").c_str()));
}

TEST_F(HeldFolderTest, ALinkBelowABaseIsRefusedAndWhatItLeadsToIsLeftAlone) {
    const HeldFolder root = HeldFolder::Base(m_root);
    const HeldFolder folder = HeldFolder::Base(m_folder);
    ASSERT_TRUE(root && folder);
    struct Case {
        const HeldFolder& in;
        const char* name;
        DWORD access;
        Disposition disposition;
        DWORD options;
    } cases[] = {
        {root, "linked folder", FILE_LIST_DIRECTORY, kOpen, kFolderOnly},
        {root, "linked folder", DELETE, kOpen, 0},
        {root, "linked folder", FILE_LIST_DIRECTORY, kOpenOrCreate, kFolderOnly},
        {folder, "b.lnk", GENERIC_READ, kOpen, 0},
        {folder, "b.lnk", DELETE, kOpen, kFileOnly},
        {folder, "B.LNK", GENERIC_WRITE, kOpenOrCreate, kFileOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(c.in.Open(c.name, c.access, 0, c.disposition, c.options));
        EXPECT_EQ(kNotAsNamed, GetLastError());
    }
    bool made = true;
    EXPECT_FALSE(root.Folder("linked folder", kOpenOrCreate));
    EXPECT_FALSE(folder.Open("b.lnk", GENERIC_WRITE, 0, kOpenOrCreate, 0, &made));
    EXPECT_FALSE(made);
    EXPECT_TRUE(m_victim.Untouched());
}

// A link to a file that is gone: a create at its name would make the file where it points.
TEST_F(HeldFolderTest, NothingIsMadeThroughALinkToNothing) {
    const std::string target = m_victim / "gone";
    m_victim.Write("gone", "soon gone");
    ASSERT_TRUE(m_victim.Link(m_folder + "\\dangling", "gone"));
    ASSERT_TRUE(DeleteFileA(target.c_str()));
    const HeldFolder folder = HeldFolder::Base(m_folder);
    EXPECT_FALSE(folder.Open("dangling", GENERIC_WRITE, 0, kCreate, kFileOnly));
    EXPECT_FALSE(folder.Folder("dangling"));
    EXPECT_FALSE(Exists(target)) << "the link's target was made";
    // With its target back the link shows again, so that its removal can be seen.
    m_victim.Write("gone", "back");
}

TEST_F(HeldFolderTest, ANameIsOneLevelOfItsFolder) {
    const HeldFolder root = HeldFolder::Base(m_root);
    for (const char* name : {"", ".", "..", "Start Menu Folder\\a.lnk", "Start Menu Folder/a.lnk", "..\\held-folder"}) {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_FALSE(root.Open(name, GENERIC_READ, kShareAll, kOpen));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
    }
    SetLastError(0);
    EXPECT_FALSE(root.Open("missing", GENERIC_READ, kShareAll, kOpen));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(HeldFolder().Open("a.lnk", GENERIC_READ, kShareAll, kOpen)) << "opened in no folder";
}

TEST_F(HeldFolderTest, AHeldFolderIsMadeOrTakenAsItIsAndCannotBeRenamed) {
    const HeldFolder folder = HeldFolder::Base(m_folder);
    const std::string made = m_folder + "\\New level";
    {
        const HeldFolder held = folder.Folder("New level");
        ASSERT_TRUE(held) << GetLastError();
        EXPECT_TRUE(held.made());
        EXPECT_FALSE(MoveFileA(made.c_str(), (m_folder + "\\Renamed").c_str())) << "a held folder was renamed";
        EXPECT_TRUE(Exists(made));
        // What is made in it is where it says.
        EXPECT_TRUE(held.Open("inside", GENERIC_WRITE, 0, kCreate, kFileOnly));
        EXPECT_TRUE(Exists(made + "\\inside"));
    }
    const HeldFolder again = folder.Folder("new LEVEL");
    EXPECT_TRUE(again);
    EXPECT_FALSE(again.made());
    SetLastError(0);
    EXPECT_FALSE(folder.Folder("a.lnk")) << "a file held as a folder";
    EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
    EXPECT_FALSE(folder.Folder("absent", kOpen));
    EXPECT_FALSE(Exists(m_folder + "\\absent"));
}

TEST_F(HeldFolderTest, ANewFileTakesANameOfItsOwnAndIsPutInPlaceByItsHandle) {
    const HeldFolder folder = HeldFolder::Base(m_folder);
    std::string name;
    FileHandle file = folder.NewTemporary(&name);
    ASSERT_TRUE(file) << GetLastError();
    ASSERT_EQ(8u, name.size());
    EXPECT_EQ('~', name[0]);
    EXPECT_STREQ(".tmp", name.c_str() + 4);
    EXPECT_EQ(std::string::npos, name.find_first_not_of("~0123456789ABCDEF.tmp")) << name;
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file.get(), "new", 3, &written, nullptr));
    std::string second;
    EXPECT_TRUE(folder.NewTemporary(&second));
    EXPECT_NE(name, second);

    SetLastError(0);
    EXPECT_FALSE(folder.MoveHere(file.get(), "a.lnk", false)) << "put over a file without replace";
    EXPECT_TRUE(folder.MoveHere(file.get(), "a.lnk", true)) << GetLastError();
    file.reset();
    EXPECT_EQ("new", ReadFile(m_folder + "\\a.lnk"));
    EXPECT_FALSE(Exists(m_folder + "\\" + name));
    EXPECT_FALSE(folder.MoveHere(INVALID_HANDLE_VALUE, "..\\a.lnk", true));
}

// The data belongs to the file, not to the name: a hard link at the name is replaced by the new
// file, and the file's other name keeps its bytes.
TEST_F(HeldFolderTest, AHardLinkAtTheNameIsReplacedAndItsOtherNameKeepsItsBytes) {
    const std::string other = m_victim / "hard";
    m_victim.Write("hard", "theirs");
    ASSERT_TRUE(MakeHostHardLink(m_folder + "\\c.lnk", other));
    const HeldFolder folder = HeldFolder::Base(m_folder);
    {
        const FileHandle linked = folder.Open("c.lnk", FILE_READ_ATTRIBUTES, kShareAll, kOpen);
        BY_HANDLE_FILE_INFORMATION info;
        ASSERT_TRUE(linked && GetFileInformationByHandle(linked.get(), &info));
        ASSERT_EQ(2u, info.nNumberOfLinks) << "no hard link";
    }
    std::string name;
    FileHandle file = folder.NewTemporary(&name);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file.get(), "ours", 4, &written, nullptr));
    EXPECT_TRUE(folder.MoveHere(file.get(), "c.lnk", true)) << GetLastError();
    file.reset();
    EXPECT_EQ("theirs", ReadFile(other));
    EXPECT_EQ("ours", ReadFile(m_folder + "\\c.lnk"));
}

// Linux knows no share modes: a held folder can be moved from there and a link put at its name.
// What is made and renamed in it then stays in the folder held, and nothing reaches the link's
// target.
TEST_F(HeldFolderTest, AHeldFolderSwappedForALinkLeadsNothingToTheLinksTarget) {
    const HeldFolder root = HeldFolder::Base(m_root);
    const HeldFolder held = root.Folder("swapped");
    ASSERT_TRUE(held);
    std::string before;
    const FileHandle early = held.NewTemporary(&before);
    ASSERT_TRUE(early);
    ASSERT_TRUE(SwapForHostLink(m_root + "\\swapped", m_root + "\\moved", m_victim.path()));
    std::string after;
    const FileHandle late = held.NewTemporary(&after);
    EXPECT_FALSE(held.MoveHere(early.get(), "a.lnk", true));
    EXPECT_FALSE(held.Folder("made"));
    EXPECT_TRUE(m_victim.Untouched());
    EXPECT_TRUE(RemoveHostLink(m_root + "\\swapped"));
}

// What Windows shows and Wine cannot: a reparse point opened as itself, by its tag. Every answer
// of the system for the handles below the base is the case's.
struct Answer {
    const char* name;
    DWORD attributes, tag;
    bool otherVolume;
    bool taken;
} g_answer;

using GetInformationFn = BOOL(WINAPI*)(HANDLE, LPBY_HANDLE_FILE_INFORMATION);
using GetInformationExFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
GetInformationFn g_realInformation = nullptr;
GetInformationExFn g_realInformationEx = nullptr;

// Whether `handle` is the level the test opens, "a.lnk".
bool IsTheLevel(HANDLE handle) {
    wchar_t path[MAX_PATH * 2];
    const DWORD n = GetFinalPathNameByHandleW(handle, path, MAX_PATH * 2, 0);
    return n >= 6 && n < MAX_PATH * 2 && lstrcmpiW(path + n - 6, L"\\a.lnk") == 0;
}

BOOL WINAPI AnsweredInformation(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info) {
    if (!g_realInformation(handle, info)) return FALSE;
    if (IsTheLevel(handle)) {
        info->dwFileAttributes |= g_answer.attributes;
        if (g_answer.otherVolume) info->dwVolumeSerialNumber ^= 0x1000;
    }
    return TRUE;
}

BOOL WINAPI AnsweredInformationEx(HANDLE handle, int informationClass, LPVOID information, DWORD size) {
    if (informationClass != kFileAttributeTagInfo || !IsTheLevel(handle))
        return g_realInformationEx(handle, informationClass, information, size);
    DWORD* tag = static_cast<DWORD*>(information);
    tag[0] = FILE_ATTRIBUTE_ARCHIVE | g_answer.attributes;
    tag[1] = g_answer.tag;
    return TRUE;
}

class LevelAnswers : public HeldFolderTest, public testing::WithParamInterface<Answer> {};

TEST_P(LevelAnswers, TellALinkFromAFileAndAnotherVolumeFromThisOne) {
    const HeldFolder folder = HeldFolder::Base(m_folder);
    ASSERT_TRUE(folder);
    g_answer = GetParam();
    bool taken = false;
    {
        ImportSwap information(g_getFileInformationSlot, reinterpret_cast<void*>(&AnsweredInformation));
        ImportSwap informationEx(g_getFileInformationExSlot, reinterpret_cast<void*>(&AnsweredInformationEx));
        g_realInformation = reinterpret_cast<GetInformationFn>(information.real());
        g_realInformationEx = reinterpret_cast<GetInformationExFn>(informationEx.real());
        taken = static_cast<bool>(folder.Open("a.lnk", DELETE | FILE_READ_ATTRIBUTES, 0, kOpen, kFileOnly));
    }
    EXPECT_EQ(GetParam().taken, taken);
    EXPECT_EQ("ours", ReadFile(m_folder + "\\a.lnk"));
}

constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
INSTANTIATE_TEST_SUITE_P(
    Tags, LevelAnswers,
    testing::Values(Answer{"APlainFile", 0, 0, false, true},
                    Answer{"AJunctionOrMountPoint", kReparse, IO_REPARSE_TAG_MOUNT_POINT, false, false},
                    Answer{"ASymbolicLink", kReparse, IO_REPARSE_TAG_SYMLINK, false, false},
                    Answer{"ADeduplicatedFile", kReparse, 0x80000013 /* IO_REPARSE_TAG_DEDUP */, false, true},
                    Answer{"ACloudPlaceholder", kReparse, 0x9000001A /* IO_REPARSE_TAG_CLOUD */, false, true},
                    Answer{"ACompressedSystemFile", kReparse, 0x80000017 /* IO_REPARSE_TAG_WOF */, false, true},
                    Answer{"OnAnotherVolumeAtTheSamePath", 0, 0, true, false}),
    [](const testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

// A folder whose final path the system cannot give cannot be checked, as a base or a level.
DWORD WINAPI NoFinalPath(HANDLE, LPWSTR, DWORD, DWORD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

TEST_F(HeldFolderTest, WhatCannotBeToldWhereItIsIsNotHeld) {
    const HeldFolder root = HeldFolder::Base(m_root);
    ImportSwap finalPath(g_getFinalPathSlot, reinterpret_cast<void*>(&NoFinalPath));
    EXPECT_FALSE(HeldFolder::Base(m_folder));
    EXPECT_FALSE(root.Folder("Start Menu Folder", kOpen));
}
}  // namespace
