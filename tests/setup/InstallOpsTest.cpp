#include <gtest/gtest.h>

#include <shlobj.h>


#include "install/Catalogue.h"
#include "platform/Handles.h"
#include "res/resource.h"
#include "tests/setup/SetupProbe.h"
#include "tests/support/Registry.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {
using Calls = std::vector<std::string>;

// INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing path would
// pass as a directory.
bool IsDirectory(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

class InstallOps : public testing::Test {
protected:
    void SetUp() override {
        // The list outlives a single test; boxes left by an earlier one would be counted here.
        TestApp().boxes.clear();
        dir = FreshTempDir("install-ops");
    }
    void TearDown() override { RemoveTree(dir); }

    SetupProbe ops;
    std::string dir;
};

struct TreeCase {
    const char* name;
    std::string path;
    BOOL result;
    // The calls expected after the opening "tree" entry, in order. An empty list means that no
    // level was even probed.
    Calls calls;
};
class TreeLevels : public testing::TestWithParam<TreeCase> {};

// Nothing exists and every level can be made: the calls show which levels are tried.
TEST_P(TreeLevels, AreTriedFromTheSecondComponentDown) {
    TestApp().boxes.clear();
    SetupProbe ops;
    ops.exists = [](const std::string&) { return FALSE; };
    ops.make = [](const std::string&) { return TRUE; };
    EXPECT_EQ(GetParam().result, ops.CreateDirectoryTree(GetParam().path));
    // The probe logs "tree" and the path as its first entry, the same for each case, so the
    // comparison starts one past it.
    EXPECT_EQ(GetParam().calls, Calls(ops.calls.begin() + 1, ops.calls.end()));
    EXPECT_TRUE(TestApp().boxes.empty());
}

// The drive itself is not among the levels: the walk begins at "C:\Program Files". Each level is
// probed before it is made, and a parent comes before its child.
const Calls kProgramFilesLevels = {
    "exists C:\\Program Files", "make C:\\Program Files",
    "exists C:\\Program Files\\Quenvik", "make C:\\Program Files\\Quenvik"};

// A separator at the end adds no level. One at the start leaves an empty first component, so
// "\Quenvik\X" begins with "\Quenvik". A path with no second component, such as "C:\" or
// "Quenvik", gives FALSE without a probe or a message. The case names become part of the test
// names, so they must be unique and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    InstallOps, TreeLevels,
    testing::Values(
        TreeCase{"TrailingSeparator", "C:\\Program Files\\Quenvik\\", TRUE, kProgramFilesLevels},
        TreeCase{"NoTrailingSeparator", "C:\\Program Files\\Quenvik", TRUE, kProgramFilesLevels},
        TreeCase{"LeadingSeparator", "\\Quenvik\\X", TRUE,
                 {"exists \\Quenvik", "make \\Quenvik", "exists \\Quenvik\\X", "make \\Quenvik\\X"}},
        TreeCase{"DriveOnly", "C:\\", FALSE, {}},
        TreeCase{"NoSeparator", "Quenvik", FALSE, {}},
        TreeCase{"Empty", "", FALSE, {}}),
    [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

TEST_F(InstallOps, TreeSkipsLevelsThatExistAndStopsAtTheFirstThatCannotBeMade) {
    // A is there and is skipped, B is missing and gets made, C is missing and refused. D and E
    // must then not appear in the log at all, not even as probes.
    ops.exists = [](const std::string& p) { return p == "C:\\A"; };
    ops.make = [](const std::string& p) { return p != "C:\\A\\B\\C"; };
    EXPECT_FALSE(ops.CreateDirectoryTree("C:\\A\\B\\C\\D\\E"));
    EXPECT_EQ((Calls{"tree C:\\A\\B\\C\\D\\E", "exists C:\\A", "exists C:\\A\\B", "make C:\\A\\B",
                     "exists C:\\A\\B\\C", "make C:\\A\\B\\C"}),
              ops.calls);
}

TEST_F(InstallOps, TreeMakesEveryLevelOnDisk) {
    // Three levels are missing under a folder that exists, so the real probe has to answer both
    // ways in one walk.
    const std::string path = dir + "\\one\\two\\three\\";
    EXPECT_TRUE(ops.CreateDirectoryTree(path));
    EXPECT_TRUE(IsDirectory(dir + "\\one\\two\\three"));
    EXPECT_TRUE(TestApp().boxes.empty());
    // Once more: everything exists, nothing is made and nothing is said.
    ops.calls.clear();
    EXPECT_TRUE(ops.CreateDirectoryTree(path));
    // rfind with position 0 looks at the start of the text alone: it gives 0 when the call begins
    // with "make " and npos otherwise.
    for (const std::string& call : ops.calls) EXPECT_NE(0u, call.rfind("make ", 0)) << call;
    EXPECT_TRUE(TestApp().boxes.empty());
}

// TRUE from the tree says that the name is taken, not that a directory is there. A caller that
// goes on to write below the path must expect that to fail. The file itself is left as it was.
TEST_F(InstallOps, AFileWhereADirectoryIsWantedCountsAsExisting) {
    WriteFile(dir + "\\Pimlo", "not a folder");
    EXPECT_TRUE(ops.CreateDirectoryTree(dir + "\\Pimlo"));
    EXPECT_FALSE(IsDirectory(dir + "\\Pimlo"));
    EXPECT_TRUE(TestApp().boxes.empty());
}

// The file counts as an existing level, so the walk passes it and fails one level further down, at
// "file\sub". That is the last call logged: "deeper" and "deepest" would each have raised a box of
// their own.
TEST_F(InstallOps, ALevelThatCannotBeMadeIsToldOnceAndStopsTheTree) {
    WriteFile(dir + "\\file", "x");
    EXPECT_FALSE(ops.CreateDirectoryTree(dir + "\\file\\sub\\deeper\\deepest"));
    EXPECT_EQ(std::vector<std::string>{kInvalidPath}, BoxTexts());
    EXPECT_EQ("make " + dir + "\\file\\sub", ops.calls.back());
    // The flags are signed constants and the stored type is unsigned; the cast lets the two be
    // compared without a sign warning.
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), TestApp().boxes[0].type);
    EXPECT_EQ("setup_tests", TestApp().boxes[0].caption);
}

// The probe accepts a path with or without a separator at its end, and it is silent whichever
// answer it gives. Telling the user is left to the operation that makes directories.
TEST_F(InstallOps, DirectoryExistsForDirectoriesAndFilesOnly) {
    WriteFile(dir + "\\file", "x");
    const struct {
        std::string path;
        BOOL expected;
    } cases[] = {
        {dir, TRUE},
        {dir + "\\", TRUE},
        {dir + "\\file", TRUE},
        {dir + "\\missing", FALSE},
        {dir + "\\missing\\", FALSE},
        {"", FALSE},
        // A CD-ROM drive with no disk: an answer, not a prompt.
        {"E:\\", FALSE},
        {"E:\\Pimlo", FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expected, ops.DirectoryExists(c.path));
    }
    EXPECT_TRUE(TestApp().boxes.empty());
}

// A directory that already exists is a failure here and is told like a missing parent. This is why
// the tree probes a level before making it: otherwise a second install would raise a box for each
// level already there.
TEST_F(InstallOps, MakeDirectoryTellsEachFailure) {
    EXPECT_TRUE(ops.MakeDirectory(dir + "\\new\\"));
    EXPECT_TRUE(IsDirectory(dir + "\\new"));
    EXPECT_TRUE(TestApp().boxes.empty());

    EXPECT_FALSE(ops.MakeDirectory(dir + "\\new"));
    EXPECT_FALSE(ops.MakeDirectory(dir + "\\missing\\child"));
    EXPECT_EQ((std::vector<std::string>{kInvalidPath, kInvalidPath}), BoxTexts());
}

// Past 259 characters nothing is read or written beyond the operations' buffers.
TEST_F(InstallOps, PathsLongerThan259CharactersAreRefused) {
    const std::string longPath = dir + "\\" + std::string(300 - dir.size(), 'x');
    // Three characters and 257 make 260, the first length that no longer fits a MAX_PATH buffer
    // together with its terminating null. The other path, one separator longer than 300, is well
    // past it.
    const std::string exactlyTooLong = std::string("C:\\") + std::string(257, 'y');  // 260
    for (const std::string& path : {longPath, exactlyTooLong}) {
        SCOPED_TRACE(testing::Message() << "a path of " << path.size() << " characters");
        TestApp().boxes.clear();
        EXPECT_FALSE(ops.DirectoryExists(path));
        EXPECT_TRUE(TestApp().boxes.empty());
        EXPECT_FALSE(ops.MakeDirectory(path));
        EXPECT_EQ(std::vector<std::string>{kInvalidPath}, BoxTexts());
        TestApp().boxes.clear();
        ops.calls.clear();
        EXPECT_FALSE(ops.CreateDirectoryTree(path));
        EXPECT_EQ(std::vector<std::string>{kInvalidPath}, BoxTexts());
        // The single entry is the "tree" call itself, so the length is refused before the first
        // level is probed. A walk that began would leave the upper levels behind on the disk.
        EXPECT_EQ(1u, ops.calls.size()) << "levels were tried";
    }
    EXPECT_FALSE(Exists(longPath));
}

// The folder of the running program, here the tests' own, with its separator.
std::string ProgramFolder() {
    char path[MAX_PATH];
    // The count returned leaves out the terminating null, so it is the length of the text. Adding
    // 1 to the position of the last separator keeps that separator in the result.
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program(path, n);
    return program.substr(0, program.rfind('\\') + 1);
}

TEST_F(InstallOps, SourceRootIsTheProgramsOwnFolderWhateverTheCurrentDirectory) {
    const std::string folder = ProgramFolder();
    ASSERT_EQ(':', folder[1]) << folder;
    // "C:\" is three characters. From there the right answer would look the same as one that kept
    // just the drive.
    ASSERT_LT(3u, folder.size()) << "the tests run from the root of a drive: " << folder;
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    for (const std::string& directory : {std::string("C:\\windows\\system32"), std::string("D:\\"),
                                         std::string("D:\\Pimlo"), dir}) {
        SCOPED_TRACE(directory);
        ASSERT_TRUE(SetCurrentDirectoryA(directory.c_str()));
        EXPECT_EQ(folder, ops.GetSourceRoot());
    }
    // The current directory belongs to the whole process, and the last one tried is the temporary
    // folder. Left there, it would stand in the way of TearDown removing it.
    SetCurrentDirectoryA(saved);
}

TEST_F(InstallOps, SourceRootWithACurrentDirectoryPastMaxPathIsStillTheProgramsFolder) {
    // Only the wide form reaches such a folder; the ANSI form of the system gives up on it.
    std::wstring deep = L"\\\\?\\" + std::wstring(dir.begin(), dir.end());
    // Five levels of 60 letters and a separator add 305 characters, which takes the path past 300
    // whatever the length of the temporary folder. Each name alone stays within what a file system
    // allows for one component.
    for (wchar_t part = L'a'; part < L'f'; ++part) {
        deep += L"\\" + std::wstring(60, part);
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    ASSERT_GT(deep.size(), 300u);
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(deep.c_str()));
    // The answer is taken while the deep folder is current and compared after the old one is back.
    const std::string root = ops.GetSourceRoot();
    SetCurrentDirectoryA(saved);
    EXPECT_EQ(ProgramFolder(), root);
}

TEST_F(InstallOps, WindowsDriveHasNoSeparatorAndGivesTheFallbackRoot) {
    EXPECT_EQ("C:", ops.GetWindowsDrive());
    // InstallRoot supplies the separator after the drive, so "C:" becomes "C:\Quenvik\". A drive
    // given as "C:\" would not be the same input.
    EXPECT_EQ("C:\\Quenvik\\", paths::InstallRoot(ops.GetWindowsDrive()));
}

TEST_F(InstallOps, ProgramsFolderIsTheUsersStartMenuProgramsWithoutSeparator) {
    char expected[MAX_PATH];
    // CSIDL_PROGRAMS is the current user's folder; the one shared by all users has a different
    // constant and would not match.
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, expected)));
    const std::string folder = ops.GetProgramsFolder();
    EXPECT_EQ(expected, folder);
    EXPECT_NE('\\', folder.back());
    EXPECT_NE(std::string::npos, folder.find("Start Menu\\Programs"));
}

// The program-files value of the test prefix, put back after each case.
class ProgramFilesValue : public testing::Test {
protected:
    static constexpr const char* kKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    void SetUp() override {
        RegKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, key.put()));
        char value[MAX_PATH];
        DWORD size = sizeof value;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key.get(), "ProgramFilesDir", nullptr, nullptr,
                                                  reinterpret_cast<BYTE*>(value), &size));
        original = value;
    }
    void TearDown() override { WriteRegistryString(HKEY_LOCAL_MACHINE, kKey, "ProgramFilesDir", original); }
    // Takes the type and the byte count as they are, so that a test can store values a normal
    // writer would not, such as a string without its terminator. The ASSERT leaves this function
    // alone; the calling test goes on.
    void Set(DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(ERROR_SUCCESS, WriteRegistryValue(HKEY_LOCAL_MACHINE, kKey, "ProgramFilesDir", type, data, size));
    }
    // The stored size of a registry string includes its terminating null: 255 characters take 256
    // bytes.
    void SetString(const std::string& s) { Set(REG_SZ, s.c_str(), s.size() + 1); }

    std::string original;
    SetupProbe ops;
};

TEST_F(ProgramFilesValue, IsReadAsStoredAndGivesTheInstallRoot) {
    std::string out = "sentinel";
    EXPECT_EQ(ERROR_SUCCESS, ops.GetProgramFilesDir(out));
    EXPECT_EQ("C:\\Program Files", out);
    EXPECT_EQ("C:\\Program Files\\Quenvik\\", paths::InstallRoot(out));

    const std::string longest = "C:\\" + std::string(252, 'p');
    SetString(longest);
    EXPECT_EQ(ERROR_SUCCESS, ops.GetProgramFilesDir(out));
    EXPECT_EQ(longest, out);
    // Any drive, either case, and a share are full paths.
    for (const char* full : {"d:\\Apps", "Z:\\", "\\\\server\\share\\Programs"}) {
        SetString(full);
        EXPECT_EQ(ERROR_SUCCESS, ops.GetProgramFilesDir(out)) << full;
        EXPECT_EQ(full, out);
    }
}

TEST_F(ProgramFilesValue, IsUnavailableWhenMissingEmptyTooLongOrNotAString) {
    const std::string tooLong(256, 'p');
    const DWORD number = 42;
    const std::string unterminated(256, 'q');
    const struct {
        const char* name;
        std::function<void()> apply;
    } faults[] = {
        {"missing", [&] { ASSERT_EQ(ERROR_SUCCESS, DeleteRegistryValue(HKEY_LOCAL_MACHINE, kKey, "ProgramFilesDir")); }},
        {"empty", [&] { SetString(""); }},
        {"empty without terminator", [&] { Set(REG_SZ, "", 0); }},
        {"too long", [&] { SetString(tooLong); }},
        {"number", [&] { Set(REG_DWORD, &number, sizeof number); }},
        {"binary", [&] { Set(REG_BINARY, unterminated.data(), unterminated.size()); }},
        {"unterminated", [&] { Set(REG_SZ, unterminated.data(), unterminated.size()); }},
        {"from the current drive's root", [&] { SetString("\\Programs"); }},
        {"relative", [&] { SetString("Programs"); }},
        {"relative to a drive's current folder", [&] { SetString("C:Programs"); }},
        {"a drive alone", [&] { SetString("C:"); }},
        {"no drive letter", [&] { SetString("1:\\Programs"); }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        fault.apply();
        std::string out = "sentinel";
        EXPECT_NE(ERROR_SUCCESS, ops.GetProgramFilesDir(out));
        EXPECT_EQ("sentinel", out);
    }
    // A missing value answers with the system's own code, and an empty one the same.
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kKey, "ProgramFilesDir");
    std::string out;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ops.GetProgramFilesDir(out));
    SetString("");
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ops.GetProgramFilesDir(out));
    SetString(tooLong);
    EXPECT_EQ(ERROR_MORE_DATA, ops.GetProgramFilesDir(out));
}
// A value outside the Western European code page is the machine's folder in UTF-8, exactly,
// whether it is there yet or not: never its look-alike "C:\Programy Lodz", nor its 8.3 form.
TEST_F(ProgramFilesValue, OutsideTheWesternCodePageIsTheMachinesFolderExactly) {
    const std::wstring folder = L"C:\\Programy \x0141\x00F3" L"d\x017A";
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(HKEY_LOCAL_MACHINE, kKey, "ProgramFilesDir", folder));
    std::string out = "sentinel";
    EXPECT_EQ(ERROR_SUCCESS, ops.GetProgramFilesDir(out));
    EXPECT_EQ(Utf8(folder), out);

    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const bool named = IsDirectory(out);
    RemoveDirectoryW(folder.c_str());
    EXPECT_TRUE(named) << "the ANSI functions do not reach the folder by " << out;
}
}  // namespace
