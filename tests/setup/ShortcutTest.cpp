/*
 * Tests saving a shortcut, installing one title and the whole run behind OK, with real files and
 * the shell's real links in a temporary folder. The fixtures build on one another: the first gives
 * the probe a Programs folder, the second adds a medium with one title, and the last fills a
 * medium from the catalogue and opens the dialog. Results are read from the files and links on
 * disk, from the calls the probe noted, and from the message boxes kept in TestApp(), which
 * outlive a test and so are cleared in SetUp.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <set>

#include "install/Catalogue.h"
#include "platform/Handles.h"
#include "res/resource.h"
#include "tests/setup/FailingShellLink.h"
#include "tests/setup/SetupProbe.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {
struct Link {
    std::string target, description, arguments, icon;
    // Starts at a value no test expects, so that an index of 0 must have been read from the link.
    int iconIndex = -1;
};

// Loads a saved link back through the shell's own link object.
bool LoadLink(const std::string& path, Link* out) {
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.put_void())))
        return false;
    ComPtr<IPersistFile> file;
    // The same object seen through its file interface: what is loaded here is what the getters of
    // `link` return below.
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void()))) return false;
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    if (FAILED(file->Load(wide, STGM_READ))) return false;
    char buffer[1024];
    // SLGP_RAWPATH asks for the path as it is stored; the targets in these tests need not exist.
    link->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH);
    out->target = buffer;
    link->GetDescription(buffer, sizeof buffer);
    out->description = buffer;
    link->GetArguments(buffer, sizeof buffer);
    out->arguments = buffer;
    link->GetIconLocation(buffer, sizeof buffer, &out->iconIndex);
    out->icon = buffer;
    return true;
}

// The calls between operations, without the directory probes inside the trees.
std::vector<std::string> OperationCalls(const std::vector<std::string>& calls) {
    std::vector<std::string> kept;
    // rfind from position 0 can match at the start only, so this tests a prefix: "exists C:\a" is
    // dropped and "tree C:\a" is kept.
    for (const std::string& c : calls)
        if (c.rfind("exists ", 0) != 0 && c.rfind("make ", 0) != 0) kept.push_back(c);
    return kept;
}

class Shortcuts : public testing::Test {
protected:
    void SetUp() override {
        TestApp().boxes.clear();
        dir = FreshTempDir("shortcuts");
        // The lambda reads the member at each call, not now, so the path may be set on the next
        // line and a test may still change it later.
        ops.programs = [this] { return programs; };
        programs = dir + "\\Programs";
        CreateDirectoryA(programs.c_str(), nullptr);
    }
    void TearDown() override { RemoveTree(dir); }

    // Declared before `ops`, so it is constructed before the dialog and destroyed after it.
    ComInit com;
    SetupProbe ops;
    std::string dir, programs;
};

TEST_F(Shortcuts, SavedLinkReadsBackWithEveryProperty) {
    const std::string link = dir + "\\Pimlo.Lnk";
    // The last argument is the four letters NULL, and the link must give them back as text.
    ops.CreateShortcut("Pimlo, L'Atelier des sciences", "C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe",
                       link, "C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.ico", "NULL");
    EXPECT_TRUE(TestApp().boxes.empty());
    Link saved;
    ASSERT_TRUE(LoadLink(link, &saved));
    EXPECT_EQ("C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe", saved.target);
    EXPECT_EQ("Pimlo, L'Atelier des sciences", saved.description);
    EXPECT_EQ("NULL", saved.arguments);
    EXPECT_EQ("C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.ico", saved.icon);
    EXPECT_EQ(0, saved.iconIndex);
}

TEST_F(Shortcuts, EachFailedStepIsToldAndTheNextStepsStillRun) {
    // Each set names the steps that fail in one round: each of the four alone, then all of them
    // together.
    const std::set<std::string> steps[] = {
        {"SetPath"}, {"SetDescription"}, {"SetIconLocation"}, {"SetArguments"},
        {"SetPath", "SetDescription", "SetIconLocation", "SetArguments"},
    };
    for (const auto& failing : steps) {
        std::string names;
        for (const std::string& step : failing) names += step + " ";
        SCOPED_TRACE("failing " + names);
        TestApp().boxes.clear();
        const std::string link = dir + "\\Failing.Lnk";
        // A link left from the round before would otherwise pass for one saved in this round.
        DeleteFileA(link.c_str());
        {
            // The block ends `broken` before LoadLink creates a shell link of its own to read the
            // file.
            FailingShellLinkClass broken(failing);
            ops.CreateShortcut("Pimlo", "C:\\P\\Pimlo.exe", link, "C:\\P\\Pimlo.ico", "NULL");
        }
        // One box for each failed step: one in the first four rounds, four in the last.
        EXPECT_EQ(std::vector<std::string>(failing.size(), kShortcutFailed), BoxTexts());
        Link saved;
        ASSERT_TRUE(LoadLink(link, &saved)) << "the link was not saved after a failed step";
        // A property whose step failed reads back empty, while the others must hold what was asked
        // for.
        EXPECT_EQ(failing.count("SetPath") ? "" : "C:\\P\\Pimlo.exe", saved.target);
        EXPECT_EQ(failing.count("SetDescription") ? "" : "Pimlo", saved.description);
        EXPECT_EQ(failing.count("SetIconLocation") ? "" : "C:\\P\\Pimlo.ico", saved.icon);
        EXPECT_EQ(failing.count("SetArguments") ? "" : "NULL", saved.arguments);
    }
}

TEST_F(Shortcuts, ASaveThatFailsIsToldAndWritesNothing) {
    const std::string missingFolder = dir + "\\missing\\X.Lnk";
    // The name alone is 304 characters, 300 letters and ".Lnk", more than the 255 a file name may
    // have; the other path fails because its folder is never made.
    const std::string tooLong = dir + "\\" + std::string(300, 'l') + ".Lnk";
    for (const std::string& link : {missingFolder, tooLong}) {
        SCOPED_TRACE(testing::Message() << "a link path of " << link.size() << " characters");
        TestApp().boxes.clear();
        ops.CreateShortcut("X", "C:\\x.exe", link, "C:\\x.ico", "NULL");
        EXPECT_EQ(std::vector<std::string>{kShortcutFailed}, BoxTexts());
        EXPECT_FALSE(Exists(link));
    }
}

// A medium with one entry folder holding its program and icon.
class InstallTitle : public Shortcuts {
protected:
    void SetUp() override {
        Shortcuts::SetUp();
        source = dir + "\\medium\\";
        // Only named here, not created, so a test can tell whether the installation made it. Both
        // roots end in a separator because the folder names are appended directly.
        install = dir + "\\install\\";
        CreateDirectoryA(source.c_str(), nullptr);
        CreateDirectoryA((source + "Pimlo").c_str(), nullptr);
        WriteFile(source + "Pimlo\\Pimlo.exe", "program one");
        WriteFile(source + "Pimlo\\Pimlo.ico", "icon one");
    }
    std::string source, install;
};

TEST_F(InstallTitle, CopiesTheFilesAndWritesTheShortcut) {
    const std::string name = LoadResString(IDS_TITLE1);
    const std::string program = ops.InstallTitle(source, install, "Pimlo", name, TRUE);
    EXPECT_EQ(install + "Pimlo\\Pimlo.exe", program);
    EXPECT_EQ("program one", ReadFile(install + "Pimlo\\Pimlo.exe"));
    EXPECT_EQ("icon one", ReadFile(install + "Pimlo\\Pimlo.ico"));
    EXPECT_TRUE(TestApp().boxes.empty());

    const std::string menu = programs + "\\Quenvik\\" + name;
    const std::string link = menu + "\\" + name + ".Lnk";
    // The order matters: the menu folder has to be there before the link is saved in it. The
    // probes inside the trees are left out, since their number depends on how deep the test's
    // folder lies.
    EXPECT_EQ((std::vector<std::string>{
                  "tree " + install + "Pimlo",
                  "programs",
                  "tree " + menu,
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
    // The medium is given as the install root too, so the returned path, the link's target and its
    // icon all point into the medium, even though Demo.exe is not there.
    const std::string program = ops.InstallTitle(source, source, "Demo", "Demo", FALSE);
    EXPECT_EQ(source + "Demo\\Demo.exe", program);
    EXPECT_FALSE(Exists(install));
    Link saved;
    ASSERT_TRUE(LoadLink(programs + "\\Quenvik\\Demo\\Demo.Lnk", &saved));
    EXPECT_EQ(source + "Demo\\Demo.exe", saved.target);
    EXPECT_EQ(source + "Demo\\Demo.ico", saved.icon);
    EXPECT_TRUE(TestApp().boxes.empty());
}

TEST_F(InstallTitle, MissingSourceFilesAreToldOnceAndStillGiveFolderShortcutAndPath) {
    // Runs at the moment a box is raised, when the title's menu folder must not exist yet. Looking
    // at the disk afterwards could not show which came first.
    TestApp().onBox = [&] {
        EXPECT_FALSE(Exists(programs + "\\Quenvik\\Zig2 title")) << "told after the shortcut";
    };
    const std::string program = ops.InstallTitle(source, install, "Zig2", "Zig2 title", TRUE);
    // The lambda uses this fixture's members, so it must not stay behind after the test.
    TestApp().onBox = nullptr;
    EXPECT_EQ(install + "Zig2\\Zig2.exe", program);
    EXPECT_TRUE(Exists(install + "Zig2"));
    EXPECT_FALSE(Exists(program));
    EXPECT_TRUE(Exists(programs + "\\Quenvik\\Zig2 title\\Zig2 title.Lnk"));
    // Both files are missing, yet one box is expected. This is an assertion because the next lines
    // read boxes[0].
    ASSERT_EQ(std::vector<std::string>{CopyFailed("Zig2 title")}, BoxTexts());
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), TestApp().boxes[0].type);
    EXPECT_EQ("setup_tests", TestApp().boxes[0].caption);
}

TEST_F(InstallTitle, OneMissingFileOfTheTwoIsToldOnceAndTheOtherIsCopied) {
    for (const char* missing : {"Pimlo.exe", "Pimlo.ico"}) {
        SCOPED_TRACE(missing);
        TestApp().boxes.clear();
        // Without a fresh install root, the copy from the first round would hide that this round's
        // file is missing; both source files are written again for the same reason.
        RemoveTree(install);
        WriteFile(source + "Pimlo\\Pimlo.exe", "program one");
        WriteFile(source + "Pimlo\\Pimlo.ico", "icon one");
        ASSERT_TRUE(DeleteFileA((source + "Pimlo\\" + missing).c_str()));
        ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
        EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo")}, BoxTexts());
        // Exactly the file that was not deleted must have arrived. The std::string makes this a
        // comparison of text, not of pointers.
        EXPECT_EQ(missing != std::string("Pimlo.exe"), Exists(install + "Pimlo\\Pimlo.exe"));
        EXPECT_EQ(missing != std::string("Pimlo.ico"), Exists(install + "Pimlo\\Pimlo.ico"));
        EXPECT_TRUE(Exists(programs + "\\Quenvik\\Pimlo\\Pimlo.Lnk"));
    }
}

// The name is put in whole, whatever it holds and however long it is.
TEST_F(InstallTitle, TheCopyMessageTakesAnyNameWhole) {
    // The percent signs would show if the name were ever taken for a format string. At 1215
    // characters it is also longer than the 1024 that wsprintf can write.
    const std::string name = "100 % %s %d %n " + std::string(1200, 'n');
    ops.InstallTitle(source, install, "Zig2", name, TRUE);
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(CopyFailed(name), texts[0]);
    // Other boxes may follow, since a folder cannot have a name this long and the shortcut may
    // fail as well; only the copy message is held to one.
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), CopyFailed(name)));
}

// Files from a CD are read-only and a copy takes that over; an installed one must not be.
TEST_F(InstallTitle, CopiesOfReadOnlyFilesAreWritableAndKeepTheirOtherAttributes) {
    const std::string files[] = {"Pimlo\\Pimlo.exe", "Pimlo\\Pimlo.ico"};
    // One file is hidden as well, so that clearing all attributes of the copy would be noticed.
    ASSERT_TRUE(SetFileAttributesA((source + files[0]).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA((source + files[1]).c_str(), FILE_ATTRIBUTE_READONLY));
    ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
    EXPECT_TRUE(TestApp().boxes.empty());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        const DWORD medium = GetFileAttributesA((source + f).c_str());
        const DWORD installed = GetFileAttributesA((install + f).c_str());
        // The read-only flag must still be on the medium's file: it is to be cleared on the copy,
        // not at the source.
        ASSERT_TRUE(medium & FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(medium & ~FILE_ATTRIBUTE_READONLY, installed);
    }
    // The comparison above would also hold if neither file were hidden; this shows that the flag
    // was there and was kept.
    EXPECT_TRUE(GetFileAttributesA((install + files[0]).c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// A copy left read-only (by the disc's own attributes, or by hand) is replaced all the same.
TEST_F(InstallTitle, SecondInstallReplacesReadOnlyCopiesSilently) {
    ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE);
    // Windows refuses to copy over a read-only file, so the second installation has to deal with
    // the flag before it can replace these.
    for (const char* f : {"Pimlo\\Pimlo.exe", "Pimlo\\Pimlo.ico"})
        ASSERT_TRUE(SetFileAttributesA((install + f).c_str(), FILE_ATTRIBUTE_READONLY));
    // The new contents go in before the source files are made read-only, as they could not be
    // opened for writing afterwards.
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
    for (UINT id : {IDS_TITLE1, IDS_TITLE2, IDS_TITLE3}) {
        const std::string name = LoadResString(id);
        SCOPED_TRACE(name);
        ops.InstallTitle(source, install, "Pimlo", name, TRUE);
        WIN32_FIND_DATAA found;
        const std::string pattern = programs + "\\Quenvik\\" + name + "\\*.Lnk";
        // The search returns the name as it is stored on disk. Opening the path would succeed even
        // if the letter case had changed.
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        ASSERT_NE(INVALID_HANDLE_VALUE, search) << name;
        FindClose(search);
        EXPECT_EQ(name + ".Lnk", found.cFileName);
    }
    // The loop compares the resource text with itself, so it would pass whatever the text; this
    // ties one title to a name kept outside the resources.
    EXPECT_EQ(kTitleNames[1], LoadResString(IDS_TITLE2));
    EXPECT_TRUE(TestApp().boxes.empty());
}

// Without the Programs folder the menu path would start at the root of the current drive.
TEST_F(InstallTitle, NoProgramsFolderIsToldOnceAndWritesNoMenuEntryElsewhere) {
    // The probe's `programs` function returns this member, so GetProgramsFolder now answers with
    // an empty string.
    programs.clear();
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    SetCurrentDirectoryA(dir.c_str());
    const std::string name = "Pimlo no menu";
    const std::string program = ops.InstallTitle(source, install, "Pimlo", name, TRUE);
    // The current directory belongs to the whole process, so it is put back before the checks.
    SetCurrentDirectoryA(saved);

    EXPECT_EQ(install + "Pimlo\\Pimlo.exe", program);
    EXPECT_EQ("program one", ReadFile(program));
    EXPECT_EQ(std::vector<std::string>{kShortcutFailed}, BoxTexts());
    EXPECT_FALSE(Exists("C:\\Quenvik\\" + name));
    // rfind gives 0 for a call that begins with "shortcut "; none may, so the shortcut is given up
    // before it is tried. The copied program and its returned path are not affected.
    for (const std::string& c : ops.calls) EXPECT_NE(0u, c.rfind("shortcut ", 0)) << c;
}
}  // namespace

// Not declared for the system version the program is built for; every version since has it.
extern "C" WINBASEAPI UINT WINAPI GetErrorMode(void);

namespace {
// The whole run behind OK, with every folder it uses in the test's own directory. It notes the
// process's error mode inside the operations that touch the medium and the shell.
class RunProbe : public SetupProbe {
public:
    LONG GetProgramFilesDir(std::string& out) override {
        // The run asks for this folder when its work begins, which makes the call a convenient
        // moment to look for the wait notice among the thread's windows.
        EnumThreadWindows(GetCurrentThreadId(), &FindNotice, reinterpret_cast<LPARAM>(&notice));
        // A dialog given the focus hands it on to its first control.
        const HWND focus = GetFocus();
        noticeHasFocus = notice && (focus == notice || IsChild(notice, focus));
        out = programFiles;
        return ERROR_SUCCESS;
    }
    std::string GetSourceRoot() override { return sourceRoot; }
    std::string InstallTitle(std::string sourceRoot, std::string installRoot, std::string folderName,
                             std::string displayName, BOOL copyFiles) override {
        // Noted before the work is passed on. InstallTitle reaches CreateShortcut through the
        // virtual call, so each title adds two entries, "install" and then "shortcut".
        modes.push_back({"install " + folderName, GetErrorMode()});
        return SetupProbe::InstallTitle(sourceRoot, installRoot, folderName, displayName, copyFiles);
    }
    HRESULT CreateShortcut(const std::string& description, const std::string& target,
                           const std::string& linkPath, const std::string& iconPath,
                           const std::string& arguments) override {
        modes.push_back({"shortcut " + description, GetErrorMode()});
        return SetupProbe::CreateShortcut(description, target, linkPath, iconPath, arguments);
    }
    void PressOK() { OnOK(); }

    std::string programFiles, sourceRoot;
    std::vector<std::pair<std::string, UINT>> modes;
    // The wait notice shown when the work began, and whether it had the keyboard focus then.
    HWND notice = nullptr;
    bool noticeHasFocus = false;

private:
    // Knows the notice by its text control. TRUE goes on to the next window; FALSE ends the search
    // with the handle stored through `found`, which stays null if nothing matches.
    static BOOL CALLBACK FindNotice(HWND w, LPARAM found) {
        if (!::GetDlgItem(w, IDC_WAIT_TEXT) || !IsWindowVisible(w)) return TRUE;
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
};

// Presses Quitter on this thread's launch panel once it shows, and notes the error mode then.
UINT g_panelMode = 0;
// Counts the ticks that found the panel open. At 20 ms each, 500 of them are at least ten seconds,
// after which the panel is ended directly.
int g_quitTicks = 0;
BOOL CALLBACK QuitIfPanel(HWND w, LPARAM) {
    if (!GetDlgItem(w, IDC_LAUNCH_MESSAGE) || !IsWindowVisible(w)) return TRUE;
    g_panelMode = GetErrorMode();
    // A click that went astray must not leave the test waiting in the panel for ever.
    if (++g_quitTicks > 500) EndDialog(w, IDCANCEL);
    // Posted, not sent, so that the timer callback returns first and the panel's own message loop
    // handles the click.
    PostMessageA(GetDlgItem(w, IDCANCEL), BM_CLICK, 0, 0);
    return TRUE;
}
// The timer belongs to the thread and to no window, so whichever message loop is running calls
// this, the modal panel's included.
void CALLBACK QuitShownPanel(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), &QuitIfPanel, 0);
}

class InstallationRun : public Shortcuts {
protected:
    void SetUp() override {
        Shortcuts::SetUp();
        // `run` is a second probe beside the inherited `ops`, so it has to be pointed at the
        // test's Programs folder itself.
        run.programs = [this] { return programs; };
        run.programFiles = dir + "\\Program Files";
        run.sourceRoot = dir + "\\medium\\";
        CreateDirectoryA(run.sourceRoot.c_str(), nullptr);
        for (const CatalogueEntry& e : kCatalogue) {
            CreateDirectoryA((run.sourceRoot + e.folder).c_str(), nullptr);
            // Each file's contents name its folder, so a test can tell which entry a copy came
            // from. With both files there for every entry, no copy message is due.
            WriteFile(paths::ProgramFile(run.sourceRoot, e.folder), std::string(e.folder) + " program");
            WriteFile(paths::IconFile(run.sourceRoot, e.folder), std::string(e.folder) + " icon");
        }
        ASSERT_TRUE(run.Create());
    }
    void TearDown() override {
        run.DestroyWindow();
        Shortcuts::TearDown();
    }

    // Presses OK and quits the panel; the mode in force before is `before`.
    void Run(UINT before) {
        // These are globals and would otherwise carry over from the test before.
        g_panelMode = 0;
        g_quitTicks = 0;
        // The error mode is the process's own, so the one found here is put back at the end, after
        // `after` has been read.
        const UINT original = SetErrorMode(before);
        // Must be started first: PressOK does not return until the panel has been closed, and it
        // is this timer that closes it.
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, &QuitShownPanel);
        run.PressOK();
        KillTimer(nullptr, timer);
        after = GetErrorMode();
        SetErrorMode(original);
    }

    RunProbe run;
    UINT after = 0;
};

TEST_F(InstallationRun, HoldsQuietDriveErrorsWhileItWorksAndRestoresTheModeAfter) {
    const UINT quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    // A flag of the caller's own, kept while the run adds its two and in force again after.
    const UINT before = SEM_NOGPFAULTERRORBOX;
    Run(before);
    // Also keeps the loop below from passing on an empty list.
    ASSERT_EQ(8u, run.modes.size()) << "four entries, each installed with its shortcut";
    for (const auto& [where, mode] : run.modes) {
        SCOPED_TRACE(where);
        EXPECT_EQ(before | quiet, mode);
    }
    EXPECT_EQ(before, g_panelMode) << "the panel kept the run's mode";
    EXPECT_EQ(before, after);
    // The hint is the only box allowed, so a failed copy or shortcut in the run would show here.
    EXPECT_EQ(std::vector<std::string>{LoadResString(IDS_START_MENU_HINT)}, BoxTexts());
    EXPECT_EQ("Pimlo program", ReadFile(run.programFiles + "\\Quenvik\\Pimlo\\Pimlo.exe"));
}

// A window that, sent WM_APP, leaves no window of its thread with the keyboard focus.
LRESULT CALLBACK DropsTheFocus(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) SetFocus(nullptr);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(InstallationRun, GivesTheWaitNoticeTheKeyboardFocusOnceItsMessagesAreDispatched) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &DropsTheFocus;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DropsTheFocus";
    RegisterClassA(&wc);
    // Created without WS_VISIBLE: it never shows and is there just to receive the message.
    HWND dropper = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   wc.hInstance, nullptr);
    ASSERT_TRUE(dropper);
    // Queued before OK, so that the notice's flush dispatches it.
    PostMessageA(dropper, WM_APP, 0, 0);
    // While OK is handled, the waiting WM_APP takes the focus away. If the notice took the focus
    // before dispatching messages, it would lose it again and noticeHasFocus would be false.
    Run(0);
    // Destroyed before the assertion, which would leave the test early and the window behind.
    DestroyWindow(dropper);
    ASSERT_TRUE(run.notice) << "no wait notice was shown when the work began";
    EXPECT_TRUE(run.noticeHasFocus);
}
}  // namespace
