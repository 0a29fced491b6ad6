#include <algorithm>

#include "install/PathText.h"
#include "res/resource.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/Texts.h"
#include "tests/support/Titles.h"

namespace {
// The calls between operations, without the directory probes inside the trees.
std::vector<std::string> OperationCalls(const std::vector<std::string>& calls) {
    // The number of probes depends on how many levels already exist where the temporary folder
    // happens to be, so they would make the expected list differ between machines.
    std::vector<std::string> kept;
    for (const std::string& c : calls)
        if (c.rfind("exists ", 0) != 0 && c.rfind("make ", 0) != 0) kept.push_back(c);
    return kept;
}

class InstallTitle : public OneEntryMedium {};

TEST_F(InstallTitle, CopiesTheFilesAndWritesTheShortcut) {
    const std::string name = LoadResString(EntryOf("Pimlo").displayNameId);
    const std::string program = ops.InstallTitle(source, install, "Pimlo", name, TRUE);
    EXPECT_EQ(install + "Pimlo\\Pimlo.exe", program);
    EXPECT_EQ("program one", ReadFile(install + "Pimlo\\Pimlo.exe"));
    EXPECT_EQ("icon one", ReadFile(install + "Pimlo\\Pimlo.ico"));
    EXPECT_TRUE(TestApp().boxes.empty());

    const std::string menu = programs + "\\Quenvik\\" + name;
    const std::string link = menu + "\\" + name + ".Lnk";
    EXPECT_EQ((std::vector<std::string>{
                  "programs",
                  "shortcut " + name + "|" + program + "|" + link + "|" + install + "Pimlo\\Pimlo.ico|NULL",
              }),
              OperationCalls(ops.calls));
    Link saved;
    ASSERT_TRUE(LoadLink(link, &saved));
    EXPECT_EQ(program, saved.target);
    EXPECT_EQ(name, saved.description);
    EXPECT_EQ(install + "Pimlo\\Pimlo.ico", saved.icon);
}

TEST_F(InstallTitle, WithoutCopyingMakesOnlyTheMenuFolderAndAShortcutToTheMedium) {
    // An empty folder: the demo copies nothing, so nothing is missing to be told of.
    CreateDirectoryA((source + "Demo").c_str(), nullptr);
    // The medium is given as both roots, so the returned path and the shortcut lead to the program
    // on the medium.
    const std::string program = ops.InstallTitle(source, source, "Demo", "Demo", FALSE);
    EXPECT_EQ(source + "Demo\\Demo.exe", program);
    // ListFolder gets the path without the separator that `install` ends with. The remover is the
    // one name expected there.
    EXPECT_EQ(std::vector<std::string>{"UNINST.EXE"}, ListFolder(install.substr(0, install.size() - 1)))
        << "something of the demo in the install root";
    Link saved;
    ASSERT_TRUE(LoadLink(programs + "\\Quenvik\\Demo\\Demo.Lnk", &saved));
    EXPECT_EQ(source + "Demo\\Demo.exe", saved.target);
    EXPECT_EQ(source + "Demo\\Demo.ico", saved.icon);
    EXPECT_TRUE(TestApp().boxes.empty());
}

TEST_F(InstallTitle, MissingSourceFilesAreToldOnceAndStillGiveFolderShortcutAndPath) {
    // Runs at the moment a box is shown. The menu folder must not exist yet, which proves that the
    // copy failure is told before the shortcut is begun; a check after the call could not show the
    // order.
    TestApp().onBox = [&] {
        EXPECT_FALSE(Exists(programs + "\\Quenvik\\Zig2 title")) << "told after the shortcut";
    };
    const std::string program = ops.InstallTitle(source, install, "Zig2", "Zig2 title", TRUE);
    // The hook refers to this test's variables and TestApp() outlives them, so it must be gone
    // before the test ends.
    TestApp().onBox = nullptr;
    EXPECT_EQ(install + "Zig2\\Zig2.exe", program);
    EXPECT_TRUE(Exists(install + "Zig2"));
    EXPECT_FALSE(Exists(program));
    EXPECT_TRUE(Exists(programs + "\\Quenvik\\Zig2 title\\Zig2 title.Lnk"));
    ASSERT_EQ(std::vector<std::string>{CopyFailed("Zig2 title")}, BoxTexts());
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), TestApp().boxes[0].type);
    EXPECT_EQ("setup_tests", TestApp().boxes[0].caption);
}

TEST_F(InstallTitle, OneMissingFileOfTheTwoIsToldOnceAndTheOtherIsCopied) {
    for (const char* missing : {"Pimlo.exe", "Pimlo.ico"}) {
        SCOPED_TRACE(missing);
        TestApp().boxes.clear();
        // The file missing in this turn was copied in the last one and would still be found. The
        // remover goes with the tree and has to be put back.
        RemoveTree(install);
        PutRemover();
        // Both sources are written anew, since the turn before deleted one of them.
        WriteFile(source + "Pimlo\\Pimlo.exe", "program one");
        WriteFile(source + "Pimlo\\Pimlo.ico", "icon one");
        ASSERT_TRUE(DeleteFileA((source + "Pimlo\\" + missing).c_str()));
        ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
        EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo")}, BoxTexts());
        // One side is a std::string so that the text is compared, not the addresses of two
        // literals. The file that was not deleted must arrive whichever of the two it is.
        EXPECT_EQ(missing != std::string("Pimlo.exe"), Exists(install + "Pimlo\\Pimlo.exe"));
        EXPECT_EQ(missing != std::string("Pimlo.ico"), Exists(install + "Pimlo\\Pimlo.ico"));
        EXPECT_TRUE(Exists(programs + "\\Quenvik\\Pimlo\\Pimlo.Lnk"));
    }
}

// The name is put in whole, whatever it holds and however long it is.
TEST_F(InstallTitle, TheCopyMessageTakesAnyNameWhole) {
    // The percent signs would be expanded, or would read arguments that are not there, if the name
    // were used as a format. The 1200 letters would be cut by a message buffer of modest size.
    const std::string name = "100 % %s %d %n " + std::string(1200, 'n');
    ops.InstallTitle(source, install, "Zig2", name, TRUE);
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(CopyFailed(name), texts[0]);
    // Counted instead of comparing the whole list, because a name this long also makes the
    // shortcut path too long, and that may bring a message of its own.
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), CopyFailed(name)));
}

// Files from a CD are read-only and a copy takes that over; an installed one must not be.
// Wine run by a user stores hidden only on a file the user may write: it comes first.
TEST_F(InstallTitle, CopiesOfReadOnlyFilesAreWritableAndKeepTheirOtherAttributes) {
    const std::string files[] = {"Pimlo\\Pimlo.exe", "Pimlo\\Pimlo.ico"};
    ASSERT_TRUE(SetFileAttributesA((source + files[0]).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA((source + files[0]).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA((source + files[1]).c_str(), FILE_ATTRIBUTE_READONLY));
    ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
    EXPECT_TRUE(TestApp().boxes.empty());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        // Read back from the medium because the system may have added attributes, such as archive,
        // that the copy takes over as well.
        const DWORD medium = GetFileAttributesA((source + f).c_str());
        const DWORD installed = GetFileAttributesA((install + f).c_str());
        // Were the source not read-only, the comparison below would hold without proving anything.
        ASSERT_TRUE(medium & FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(medium & ~FILE_ATTRIBUTE_READONLY, installed);
    }
    // The comparison above would also hold if hidden had never been stored on either side; this
    // shows that it was there to be kept.
    EXPECT_TRUE(GetFileAttributesA((install + files[0]).c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// A copy left read-only (by the disc's own attributes, or by hand) is replaced all the same.
TEST_F(InstallTitle, SecondInstallReplacesReadOnlyCopiesSilently) {
    // The first install makes the copies that the second one has to replace.
    ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
    for (const char* f : {"Pimlo\\Pimlo.exe", "Pimlo\\Pimlo.ico"})
        ASSERT_TRUE(SetFileAttributesA((install + f).c_str(), FILE_ATTRIBUTE_READONLY));
    // The new contents go in before the attribute is set, since a read-only file cannot be opened
    // for writing.
    WriteFile(source + "Pimlo\\Pimlo.exe", "program two");
    WriteFile(source + "Pimlo\\Pimlo.ico", "icon two");
    for (const char* f : {"Pimlo\\Pimlo.exe", "Pimlo\\Pimlo.ico"})
        ASSERT_TRUE(SetFileAttributesA((source + f).c_str(), FILE_ATTRIBUTE_READONLY));
    ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
    EXPECT_EQ("program two", ReadFile(install + "Pimlo\\Pimlo.exe"));
    EXPECT_EQ("icon two", ReadFile(install + "Pimlo\\Pimlo.ico"));
    for (const char* f : {"Pimlo\\Pimlo.exe", "Pimlo\\Pimlo.ico"}) {
        SCOPED_TRACE(f);
        EXPECT_FALSE(GetFileAttributesA((install + f).c_str()) & FILE_ATTRIBUTE_READONLY);
    }
    EXPECT_TRUE(TestApp().boxes.empty());
}

TEST_F(InstallTitle, DisplayNamesArriveUnchangedAsFolderAndFileNames) {
    for (const std::string& folder : TitleFolders()) {
        const std::string name = LoadResString(EntryOf(folder).displayNameId);
        SCOPED_TRACE(name);
        // The files of Pimlo are used for every name, because that folder has both of its sources
        // and so raises no copy message. Each name has a menu folder of its own, which leaves one
        // link to find.
        ops.InstallTitle(source, install, "Pimlo", name, TRUE);
        WIN32_FIND_DATAA found;
        const std::string pattern = programs + "\\Quenvik\\" + name + "\\*.Lnk";
        // The search returns the name as the file system holds it, so a changed letter or case
        // shows. Opening the link by its expected path would miss a difference in case.
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        ASSERT_NE(INVALID_HANDLE_VALUE, search) << name;
        FindClose(search);
        EXPECT_EQ(name + ".Lnk", found.cFileName);
    }
    EXPECT_EQ(TitleName("Zig2"), LoadResString(EntryOf("Zig2").displayNameId));
    EXPECT_TRUE(TestApp().boxes.empty());
}

// Without the Programs folder the menu path would start at the root of the current drive.
TEST_F(InstallTitle, NoProgramsFolderIsToldOnceAndWritesNoMenuEntryElsewhere) {
    programs.clear();
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    // Fixes the current drive for the call: a menu path that began with an empty folder,
    // "\Quenvik\...", would land at that drive's root.
    SetCurrentDirectoryA(dir.c_str());
    const std::string name = "Pimlo no menu";
    const std::string program = ops.InstallTitle(source, install, "Pimlo", name, TRUE);
    SetCurrentDirectoryA(saved);

    EXPECT_EQ(install + "Pimlo\\Pimlo.exe", program);
    EXPECT_EQ("program one", ReadFile(program));
    EXPECT_EQ(std::vector<std::string>{kShortcutFailed}, BoxTexts());
    EXPECT_FALSE(Exists("C:\\Quenvik\\" + name));
    // The shortcut operation is not called at all, so the one message comes from the step before
    // it.
    for (const std::string& c : ops.calls) EXPECT_NE(0u, c.rfind("shortcut ", 0)) << c;
}
}  // namespace

namespace {
// What stands in the way of a title's two files, and the one message the user then gets: the
// first failure's cause.
struct Cause {
    // The name of the case, used as the end of the test's name.
    const char* name;
    // The flags may be combined: a case with two obstacles shows which of them is told.
    bool programHeld, programMissing, iconHeld, iconMissing, fileForFolder;
    // Makes the expected message from the title's own folder, `install` with "Pimlo" added, which
    // is what the test passes.
    std::string (*told)(const std::string& install);
};

class InstallTitleCause : public OneEntryMedium, public testing::WithParamInterface<Cause> {};

TEST_P(InstallTitleCause, IsToldOnceInItsOwnWords) {
    const Cause& c = GetParam();
    const std::string folder = install + "Pimlo";
    if (c.fileForFolder) {
        CreateDirectoryA(install.c_str(), nullptr);
        WriteFile(folder, "in the way");
    } else {
        // A first, undisturbed install puts the two copies in place, so that there is something to
        // hold open. It must raise no box, as the list is not cleared before the install under
        // test.
        ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
        ASSERT_EQ(std::vector<std::string>{}, BoxTexts());
    }
    // Deleted after the first install, which needs both files.
    if (c.programMissing) DeleteFileA((source + "Pimlo\\Pimlo.exe").c_str());
    if (c.iconMissing) DeleteFileA((source + "Pimlo\\Pimlo.ico").c_str());
    // Held open by a program that shares nothing, as a running title holds its program.
    FileHandle program(c.programHeld ? CreateFileA((folder + "\\Pimlo.exe").c_str(), GENERIC_READ, 0, nullptr,
                                                   OPEN_EXISTING, 0, nullptr)
                                     : INVALID_HANDLE_VALUE);
    FileHandle icon(c.iconHeld ? CreateFileA((folder + "\\Pimlo.ico").c_str(), GENERIC_READ, 0, nullptr,
                                             OPEN_EXISTING, 0, nullptr)
                               : INVALID_HANDLE_VALUE);
    // Checked both ways: a handle is open exactly where the case asks for one. If the opening had
    // failed, the install would succeed and the case would test nothing.
    ASSERT_EQ(c.programHeld, static_cast<bool>(program));
    ASSERT_EQ(c.iconHeld, static_cast<bool>(icon));

    ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
    EXPECT_EQ(std::vector<std::string>{c.told(folder)}, BoxTexts());
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), TestApp().boxes.at(0).type);
    EXPECT_EQ("setup_tests", TestApp().boxes.at(0).caption);
    // The shortcut is written whatever stood in the way of the files.
    EXPECT_TRUE(Exists(programs + "\\Quenvik\\Pimlo\\Pimlo.Lnk"));
}

// These three share one signature so that a case can point to any of them. Just the failure at the
// target names the folder, so the other two ignore it.
std::string Unreadable(const std::string&) { return CopyFailed("Pimlo"); }
std::string InUse(const std::string&) { return TitleInUse("Pimlo"); }
std::string AtTheTarget(const std::string& folder) { return InstallFailed("Pimlo", folder); }

// The program is copied before the icon, so its failure is the one told. Held open with the icon
// missing, it gives the in-use text; missing with the icon held open, it gives the copy text.
INSTANTIATE_TEST_SUITE_P(
    InstallTitle, InstallTitleCause,
    testing::Values(Cause{"ProgramHeldOpen", true, false, false, false, false, InUse},
                    Cause{"AFileWhereTheTitleFolderShouldBe", false, false, false, false, true, AtTheTarget},
                    Cause{"ProgramHeldOpenThenIconMissing", true, false, false, true, false, InUse},
                    Cause{"ProgramMissingThenIconHeldOpen", false, true, true, false, false, Unreadable}),
    [](const testing::TestParamInfo<Cause>& info) { return std::string(info.param.name); });

// A shortcut path of `length` characters in `letter`, which UTF-8 writes in one, two or three
// bytes: the limit counts characters.
struct ShortcutPath {
    std::size_t length;
    const wchar_t* letter;
    const char* name;
    friend void PrintTo(const ShortcutPath& path, std::ostream* out) { *out << path.name; }
};
class ShortcutPathOf : public OneEntryMedium, public testing::WithParamInterface<ShortcutPath> {
protected:
    // `count` letters.
    static std::wstring Letters(std::size_t count) {
        std::wstring letters;
        for (std::size_t i = 0; i < count; ++i) letters += GetParam().letter;
        return letters;
    }
    // A folder of `length` characters under the test's folder, made level by level in folders of
    // at most 60 letters: the host names a file in at most 255 bytes.
    std::string FolderOf(std::size_t length) const {
        std::wstring folder = WideOf(dir) + L"\\Start";
        CreateDirectoryW(folder.c_str(), nullptr);
        while (folder.size() < length) {
            const std::size_t left = length - folder.size();
            if (left == 1) folder += L"x";
            else folder += L"\\" + Letters(left - 1 < 60 ? left - 1 : 60);
            CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
        }
        return Utf8(folder);
    }
};

TEST_P(ShortcutPathOf, IsWrittenUpTo259CharactersAndRefusedPast) {
    const std::size_t length = GetParam().length;
    const bool fits = length <= kMaxPathChars;
    // The link is Programs\Quenvik\T\T.Lnk with a name of 20 letters: 54 characters beside the folder.
    const std::string name = Utf8(Letters(20));
    programs = FolderOf(length - 54);
    const std::string link = programs + "\\Quenvik\\" + name + "\\" + name + ".Lnk";
    ASSERT_EQ(length, pathtext::PathChars(link));

    const std::string program = ops.InstallTitle(source, install, "Pimlo", name, TRUE);
    Link saved;
    EXPECT_EQ(fits, LoadLink(link, &saved));
    EXPECT_EQ(fits ? program : "", saved.target);
    EXPECT_EQ(fits, Exists(programs + "\\Quenvik\\" + name));
    EXPECT_EQ(fits ? std::vector<std::string>{} : std::vector<std::string>{kInvalidPath}, BoxTexts());
    EXPECT_EQ("program one", ReadFile(program)) << "the title is installed all the same";

    // The shortcut operation holds the same limit itself, told as a link step that failed.
    TestApp().boxes.clear();
    const std::string direct = FolderOf(length - 25) + "\\" + name + ".Lnk";
    ASSERT_EQ(length, pathtext::PathChars(direct));
    ops.CreateShortcutAt("Direct", program, direct, "", "");
    EXPECT_EQ(fits, Exists(direct));
    EXPECT_EQ(fits ? std::vector<std::string>{} : std::vector<std::string>{kShortcutFailed}, BoxTexts());
}

INSTANTIATE_TEST_SUITE_P(
    InstallTitle, ShortcutPathOf,
    testing::Values(ShortcutPath{258, L"t", "258Characters"}, ShortcutPath{259, L"t", "259Characters"},
                    ShortcutPath{260, L"t", "260Characters"}, ShortcutPath{300, L"t", "300Characters"},
                    ShortcutPath{259, L"\u00E9", "259AccentedCharacters"},
                    ShortcutPath{260, L"\u00E9", "260AccentedCharacters"},
                    ShortcutPath{259, L"\u5F20", "259ChineseCharacters"},
                    ShortcutPath{260, L"\u5F20", "260ChineseCharacters"}),
    [](const testing::TestParamInfo<ShortcutPath>& info) { return std::string(info.param.name); });

// A file on the medium whose path passes 259 characters is not read, even where it exists.
TEST_F(InstallTitle, ASourceFilePast259CharactersIsNotRead) {
    for (const std::size_t length : {259u, 260u}) {
        SCOPED_TRACE(length);
        TestApp().boxes.clear();
        // The turn with 259 characters installs the program; left in place, it would be found in
        // the turn where nothing may be copied.
        RemoveTree(install);
        PutRemover();
        // The medium's folder: the root, then Pimlo\Pimlo.exe (15 characters).
        const std::string root = dir + "\\" + std::string(length - 15 - dir.size() - 2, 'm') + "\\";
        const std::wstring wideRoot(root.begin(), root.end());
        // The prefix lifts the MAX_PATH limit, so the folder can be made even where the plain form
        // would be refused.
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + wideRoot).c_str(), nullptr));
        CopyTree(std::wstring(source.begin(), source.end()) + L"Pimlo", wideRoot + L"Pimlo");
        ASSERT_EQ(length, (root + "Pimlo\\Pimlo.exe").size());

        // The files exist in both turns, so a failure in the second comes from the length alone.
        // The icon's path is as long as the program's, and the two failures still give one
        // message.
        ops.InstallTitle(root, install, "Pimlo", "Pimlo", TRUE);
        const bool fits = length <= MAX_PATH - 1;
        EXPECT_EQ(fits ? std::vector<std::string>{} : std::vector<std::string>{CopyFailed("Pimlo")}, BoxTexts());
        EXPECT_EQ(fits, Exists(install + "Pimlo\\Pimlo.exe"));
        // Removed by its wide path within the turn, since it holds a file whose path may be past
        // the limit of the ANSI calls.
        RemoveTree(wideRoot);
    }
}
}  // namespace
