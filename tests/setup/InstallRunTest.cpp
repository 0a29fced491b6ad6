#include <algorithm>
#include <functional>
#include <mutex>
#include <set>

#include <aclapi.h>
#include <sddl.h>

#include "install/Catalogue.h"
#include "install/UninstallEntry.h"
#include "res/resource.h"
#include "install/PathText.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/DeskShell.h"
#include "tests/support/ImportSlot.h"
#include "tests/support/NativeCalls.h"
#include "tests/support/Texts.h"
#include "tests/support/Titles.h"

// Not declared for the system version the program is built for; every version since has it.
extern "C" WINBASEAPI UINT WINAPI GetErrorMode(void);
// The import slot the level checks read where a folder is through.
extern "C" void* g_finalPathSlot __asm__("__imp__GetFinalPathNameByHandleW@16");
// The import slot the program's file openings go through.
extern "C" void* g_createFileSlot __asm__("__imp__CreateFileA@28");
extern "C" void* g_getFolderPathSlot __asm__("__imp__SHGetFolderPathW@20");
extern "C" void* g_impersonateSlot __asm__("__imp__ImpersonateLoggedOnUser@4");

namespace {
// The whole run behind OK, with every folder it uses in the test's own directory. It notes the
// process's error mode inside the operations that touch the medium and the shell.
class RunProbe : public SetupProbe {
public:
    LONG GetProgramFilesDir(std::string& out) override {
        EnumThreadWindows(GetCurrentThreadId(), &FindNotice, reinterpret_cast<LPARAM>(&notice));
        // A dialog given the focus hands it on to its first control.
        const HWND focus = GetFocus();
        noticeHasFocus = notice && (focus == notice || IsChild(notice, focus));
        out = programFiles;
        return programFiles.empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
    }
    std::string GetWindowsDrive() override { return windowsDrive; }
    std::string GetSourceRoot() override { return sourceRoot; }
    std::string InstallTitle(std::string sourceRoot, std::string installRoot, std::string folderName,
                             std::string displayName, BOOL copyFiles) override {
        modes.push_back({"install " + folderName, GetErrorMode()});
        if (onInstall) onInstall(folderName);
        return SetupProbe::InstallTitle(sourceRoot, installRoot, folderName, displayName, copyFiles);
    }
    HRESULT CreateShortcut(const std::string& description, const std::string& target, const HeldFolder& folder,
                           const std::string& linkPath, const std::string& iconPath,
                           const std::string& arguments) override {
        modes.push_back({"shortcut " + description, GetErrorMode()});
        if (onShortcut) onShortcut(description);
        return SetupProbe::CreateShortcut(description, target, folder, linkPath, iconPath, arguments);
    }
    void PressOK() { OnOK(); }

    // Without a program-files folder the root goes on `windowsDrive`.
    std::string programFiles, windowsDrive, sourceRoot;
    std::vector<std::pair<std::string, UINT>> modes;
    std::function<void(const std::string& folder)> onInstall;
    std::function<void(const std::string& description)> onShortcut;
    // The wait notice shown when the work began, and whether it had the keyboard focus then.
    HWND notice = nullptr;
    bool noticeHasFocus = false;

private:
    static BOOL CALLBACK FindNotice(HWND w, LPARAM found) {
        if (!::GetDlgItem(w, IDC_WAIT_TEXT) || !IsWindowVisible(w)) return TRUE;
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
};

// Presses Quitter on this thread's launch panel once it shows, and notes the error mode then.
UINT g_panelMode = 0;
int g_quitTicks = 0;
BOOL CALLBACK QuitIfPanel(HWND w, LPARAM) {
    if (!GetDlgItem(w, IDC_LAUNCH_MESSAGE) || !IsWindowVisible(w)) return TRUE;
    g_panelMode = GetErrorMode();
    // A click that went astray must not leave the test waiting in the panel for ever.
    if (++g_quitTicks > 500) EndDialog(w, IDCANCEL);
    PostMessageA(GetDlgItem(w, IDCANCEL), BM_CLICK, 0, 0);
    return TRUE;
}
void CALLBACK QuitShownPanel(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), &QuitIfPanel, 0);
}

class InstallationRun : public ShortcutFixture {
protected:
    void SetUp() override {
        ShortcutFixture::SetUp();
        run.programs = [this] { return programs; };
        run.programFiles = dir + "\\Program Files";
        run.sourceRoot = dir + "\\medium\\";
        CreateDirectoryA(run.sourceRoot.c_str(), nullptr);
        for (const CatalogueEntry& e : kCatalogue) {
            CreateDirectoryA((run.sourceRoot + e.folder).c_str(), nullptr);
            WriteFile(paths::ProgramFile(run.sourceRoot, e.folder), std::string(e.folder) + " program");
            WriteFile(paths::IconFile(run.sourceRoot, e.folder), std::string(e.folder) + " icon");
        }
        WriteFile(run.sourceRoot + paths::kRemoverFile, "remover");
        ASSERT_TRUE(run.Create());
    }
    void TearDown() override {
        run.DestroyWindow();
        ShortcutFixture::TearDown();
    }

    // Presses OK and quits the panel; the mode in force before is `before`.
    void Run(UINT before) {
        g_panelMode = 0;
        g_quitTicks = 0;
        const UINT original = SetErrorMode(before);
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
    ASSERT_EQ(8u, run.modes.size()) << "four entries, each installed with its shortcut";
    for (const auto& [where, mode] : run.modes) {
        SCOPED_TRACE(where);
        EXPECT_EQ(before | quiet, mode);
    }
    EXPECT_EQ(before, g_panelMode) << "the panel kept the run's mode";
    EXPECT_EQ(before, after);
    EXPECT_EQ(std::vector<std::string>{LoadResString(IDS_START_MENU_HINT)}, BoxTexts());
    EXPECT_EQ("Pimlo program", ReadFile(run.programFiles + "\\Quenvik\\Pimlo\\Pimlo.exe"));
}

// Between one entry and the next the notice answers: what was queued meanwhile is dispatched
// before the next entry is installed.
TEST_F(InstallationRun, DispatchesWhatIsQueuedBeforeEachEntry) {
    std::vector<std::string> entries, waiting;
    run.onInstall = [&](const std::string& folder) {
        entries.push_back(folder);
        MSG msg;
        if (PeekMessageA(&msg, reinterpret_cast<HWND>(-1), WM_APP, WM_APP, PM_NOREMOVE))
            waiting.push_back(folder);
        PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    };
    Run(0);
    MSG msg;
    while (PeekMessageA(&msg, reinterpret_cast<HWND>(-1), WM_APP, WM_APP, PM_REMOVE)) {
    }
    EXPECT_EQ((std::vector<std::string>{"Pimlo", "Zig2", "Nessa", "Demo"}), entries);
    EXPECT_EQ(std::vector<std::string>{}, waiting) << "entries begun with a message still queued";
}

// A window that, sent WM_APP, leaves no window of its thread with the keyboard focus.
LRESULT CALLBACK DropsTheFocus(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) SetFocus(nullptr);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(InstallationRun, GivesTheWaitNoticeTheKeyboardFocusOnceItsMessagesAreDispatched) {
    HWND dropper = MessageWindow("DropsTheFocus", &DropsTheFocus);
    ASSERT_TRUE(dropper);
    // Queued before OK, so that the notice's flush dispatches it.
    PostMessageA(dropper, WM_APP, 0, 0);
    Run(0);
    DestroyWindow(dropper);
    ASSERT_TRUE(run.notice) << "no wait notice was shown when the work began";
    EXPECT_TRUE(run.noticeHasFocus);
}

// The folders the run makes, each with the owner and DACL it was given ("none" without a descriptor).
NtCreateFileFn g_realCreateFile = nullptr;
std::vector<std::string> g_madeFolders;
LONG WINAPI RecordedCreateFile(HANDLE* file, ACCESS_MASK access, void* attributes, void* status,
                               LARGE_INTEGER* allocation, ULONG fileAttributes, ULONG share, ULONG disposition,
                               ULONG options, void* extended, ULONG extendedSize) {
    const LONG result = g_realCreateFile(file, access, attributes, status, allocation, fileAttributes, share,
                                         disposition, options, extended, extendedSize);
    const auto& object = *static_cast<NtObject*>(attributes);
    if (result < 0 || !(options & kNtDirectory) || static_cast<NtStatusBlock*>(status)->information != kNtCreated)
        return result;
    std::string dacl = "none";
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    if (object.security && GetSecurityDescriptorDacl(object.security, &present, &list, &defaulted) && present) {
        char* text = nullptr;
        if (ConvertSecurityDescriptorToStringSecurityDescriptorA(object.security, SDDL_REVISION_1,
                                                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                                                 &text, nullptr))
            dacl = text;
        LocalFree(text);
    }
    g_madeFolders.push_back(PathBelow(object) + " " + dacl);
    return result;
}

// Without a program-files folder the root is made on the Windows drive, where every user could
// change what an administrator makes: it is made in one step for administrators only.
TEST_F(InstallationRun, ARootOutsideProgramFilesIsMadeForAdministratorsOnly) {
    run.programFiles.clear();
    run.windowsDrive = dir;
    g_madeFolders.clear();
    {
        ImportSwap create(g_ntCreateFileSlot, reinterpret_cast<void*>(&RecordedCreateFile));
        g_realCreateFile = reinterpret_cast<NtCreateFileFn>(create.real());
        Run(0);
    }
    ASSERT_FALSE(g_madeFolders.empty());
    EXPECT_EQ(dir + "\\Quenvik O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", g_madeFolders.front());
    EXPECT_EQ(std::vector<std::string>{LoadResString(IDS_START_MENU_HINT)}, BoxTexts());
    EXPECT_EQ("Pimlo program", ReadFile(dir + "\\Quenvik\\Pimlo\\Pimlo.exe"));
}

// A root already there, which Wine says its user owns, as it says of every file: told once, no
// title goes there nor gets a button; the demo, which runs from the medium, keeps its shortcut.
TEST_F(InstallationRun, ARootMadeBeforeTheRunGetsNoTitle) {
    run.programFiles.clear();
    run.windowsDrive = dir;
    ASSERT_TRUE(CreateDirectoryA((dir + "\\Quenvik").c_str(), nullptr));
    Run(0);
    EXPECT_EQ((std::vector<std::string>{FolderWritable(dir + "\\Quenvik"), LoadResString(IDS_START_MENU_HINT)}),
              BoxTexts());
    EXPECT_EQ(std::vector<std::string>{}, ListFolder(dir + "\\Quenvik"));
    uninstall::Entry entry;
    for (const CatalogueEntry& e : kCatalogue) EXPECT_FALSE(uninstall::ReadEntry(e.folder, &entry)) << e.folder;
    EXPECT_TRUE(Exists(programs + "\\Quenvik\\Demo\\Demo.Lnk"));
}

// A base whose place the system cannot tell (its final path cannot be read, as from a share that
// answers no such query) cannot be checked: it is told as a folder that cannot be used, never as
// a link or as a folder others could change.
DWORD WINAPI NoFinalPath(HANDLE, LPWSTR, DWORD, DWORD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

// What each title is told of a root that cannot be used: the path, then the copy at the target.
std::vector<std::string> EachTitleTold(const std::string& root, bool withPathAndMenu) {
    std::vector<std::string> told;
    for (const std::string& f : TitleFolders()) {
        if (withPathAndMenu) told.push_back(kInvalidPath);
        told.push_back(InstallFailed(TitleName(f), root + "\\Quenvik\\" + f));
        if (withPathAndMenu) told.push_back(kShortcutFailed);
    }
    return told;
}

TEST_F(InstallationRun, AProgramFilesFolderThatCannotBeCheckedIsToldAsAPathThatFailsForEachTitle) {
    {
        ImportSwap finalPath(g_finalPathSlot, reinterpret_cast<void*>(&NoFinalPath));
        Run(0);
    }
    std::vector<std::string> told = {kInvalidPath};
    for (const std::string& box : EachTitleTold(run.programFiles, true)) told.push_back(box);
    told.insert(told.end(), {kShortcutFailed, LoadResString(IDS_START_MENU_HINT)});
    EXPECT_EQ(told, BoxTexts());
}

TEST_F(InstallationRun, AWindowsDriveThatCannotBeCheckedIsToldAsAPathThatFailsNotAsOthersFolder) {
    run.programFiles.clear();
    run.windowsDrive = dir;
    {
        ImportSwap finalPath(g_finalPathSlot, reinterpret_cast<void*>(&NoFinalPath));
        Run(0);
    }
    std::vector<std::string> told = {kInvalidPath};
    for (const std::string& box : EachTitleTold(dir, false)) told.push_back(box);
    told.insert(told.end(), {kShortcutFailed, LoadResString(IDS_START_MENU_HINT)});
    EXPECT_EQ(told, BoxTexts());
    EXPECT_FALSE(Exists(dir + "\\Quenvik"));
}

// Every file the run opened, by the name it gave.
using CreateFileFn = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
CreateFileFn g_realCreate = nullptr;
std::vector<std::string> g_opened;
HANDLE WINAPI NoteOpening(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                          DWORD flags, HANDLE model) {
    g_opened.push_back(name);
    return g_realCreate(name, access, share, security, disposition, flags, model);
}

// The medium's remover is read once for the run, not once for each title, and each title's entry
// names it in place.
TEST_F(InstallationRun, ReadsTheRemoverOnceAndListsEveryTitle) {
    g_opened.clear();
    {
        ImportSwap create(g_createFileSlot, reinterpret_cast<void*>(&NoteOpening));
        g_realCreate = reinterpret_cast<CreateFileFn>(create.real());
        Run(0);
    }
    EXPECT_EQ(1, std::count(g_opened.begin(), g_opened.end(), run.sourceRoot + paths::kRemoverFile));
    EXPECT_EQ("remover", ReadFile(run.programFiles + "\\Quenvik\\" + paths::kRemoverFile));
    for (const CatalogueEntry& e : kCatalogue) {
        uninstall::Entry entry;
        EXPECT_EQ(e.copyFiles, uninstall::ReadEntry(e.folder, &entry)) << e.folder;
    }
}

// Nothing would ever take off a remover that no entry names: a run that puts no title in place
// leaves none.
TEST_F(InstallationRun, PutsNoRemoverInPlaceWhenNoTitleIs) {
    for (const CatalogueEntry& e : kCatalogue) {
        if (!e.copyFiles) continue;
        ASSERT_TRUE(DeleteFileA(paths::ProgramFile(run.sourceRoot, e.folder).c_str()));
    }
    Run(0);
    EXPECT_FALSE(Exists(run.programFiles + "\\Quenvik\\" + paths::kRemoverFile));
    for (const CatalogueEntry& e : kCatalogue) {
        uninstall::Entry entry;
        EXPECT_FALSE(uninstall::ReadEntry(e.folder, &entry)) << e.folder;
    }
}
// The disc does not idle while a title's shortcut is written: the next title's program is
// opened before it, and each program is opened once, by the copy that reads it ahead.
TEST_F(InstallationRun, OpensTheNextTitlesProgramBeforeTheShortcutOfTheOneBefore) {
    g_opened.clear();
    run.onShortcut = [](const std::string& description) { g_opened.push_back("shortcut " + description); };
    {
        ImportSwap create(g_createFileSlot, reinterpret_cast<void*>(&NoteOpening));
        g_realCreate = reinterpret_cast<CreateFileFn>(create.real());
        Run(0);
    }
    const auto at = [](const std::string& what) {
        return std::find(g_opened.begin(), g_opened.end(), what) - g_opened.begin();
    };
    for (int i = 0; i + 1 < kTitleCount; ++i) {
        const std::string next = paths::ProgramFile(run.sourceRoot, kCatalogue[i + 1].folder);
        EXPECT_EQ(1, std::count(g_opened.begin(), g_opened.end(), next)) << next;
        EXPECT_LT(at(next), at("shortcut " + TitleName(kCatalogue[i].folder))) << kCatalogue[i].folder;
    }
}

// The person at the desk as another account than the setup's, whose Programs folder is elsewhere:
// what the shell answers for that account's token, and what the run made or opened, and whether
// the thread making it acted as that account then. Wine runs one user, so the account's folder is
// a folder of the test's own, answered for the shell's token only.
std::wstring g_deskPrograms;
const DeskShell* g_deskShell = nullptr;
std::vector<std::string> g_folderQueries;
std::vector<HANDLE> g_impersonated;
struct Touched {
    std::string path;
    bool asUser;
};
std::mutex g_touchedLock;
std::vector<Touched> g_touched;
CreateFileFn g_realOpen = nullptr;
using ImpersonateFn = BOOL(WINAPI*)(HANDLE);
ImpersonateFn g_realImpersonate = nullptr;

bool ActsAsAnother() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return false;
    CloseHandle(token);
    return true;
}

void Touch(LPCSTR path) {
    const std::lock_guard<std::mutex> lock(g_touchedLock);
    g_touched.push_back({path, ActsAsAnother()});
}

HRESULT WINAPI DeskFolderPath(HWND, int folder, HANDLE token, DWORD, LPWSTR path) {
    const bool desk = token && token == g_deskShell->Token();
    g_folderQueries.push_back(std::to_string(folder) + (desk ? " desk" : " other"));
    if (folder != CSIDL_PROGRAMS || !desk) return E_FAIL;
    lstrcpynW(path, g_deskPrograms.c_str(), MAX_PATH);
    return S_OK;
}

BOOL WINAPI NotedImpersonation(HANDLE token) {
    g_impersonated.push_back(token);
    return g_realImpersonate(token);
}

NtCreateFileFn g_realNtOpen = nullptr;
LONG WINAPI TouchedNtCreateFile(HANDLE* file, ACCESS_MASK access, void* attributes, void* status,
                                LARGE_INTEGER* allocation, ULONG fileAttributes, ULONG share, ULONG disposition,
                                ULONG options, void* extended, ULONG extendedSize) {
    const auto& object = *static_cast<NtObject*>(attributes);
    if (object.root) Touch(PathBelow(object).c_str());
    return g_realNtOpen(file, access, attributes, status, allocation, fileAttributes, share, disposition, options,
                        extended, extendedSize);
}

NtSetInformationFileFn g_realSetInformation = nullptr;
LONG WINAPI TouchedSetInformation(HANDLE file, void* status, void* information, ULONG size, int informationClass) {
    if (informationClass == kNtRenameClass) Touch(PathBelow(*static_cast<NtRename*>(information)).c_str());
    return g_realSetInformation(file, status, information, size, informationClass);
}

HANDLE WINAPI TouchedCreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model) {
    Touch(name);
    return g_realOpen(name, access, share, security, disposition, flags, model);
}

bool Below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '\\';
}

// Over the shoulder: the shortcuts go into the Programs folder of the person at the desk, asked
// for with the shell's token, and every folder and shortcut there is made as that person; the
// titles' files in program files are copied as the setup's own account, and the thread acts as
// itself again once the run is done. Each entry records the menu folder it got for the remover.
TEST_F(InstallationRun, MakesTheShortcutsAsThePersonAtTheDeskInTheirProgramsFolder) {
    const std::string desk = dir + "\\desk\\Programs";
    ASSERT_TRUE(CreateDirectoryA((dir + "\\desk").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(desk.c_str(), nullptr));
    g_deskPrograms.assign(desk.begin(), desk.end());
    const std::string own = pathtext::ProgramsMenuFolder();
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(Exists(own + "\\Quenvik"));
    // The setup's own lookup, not the test's folder.
    run.programs = nullptr;
    g_folderQueries.clear();
    g_impersonated.clear();
    g_touched.clear();
    {
        DeskShell shell;
        g_deskShell = &shell;
        ImportSwap folders(g_getFolderPathSlot, reinterpret_cast<void*>(&DeskFolderPath));
        ImportSwap impersonate(g_impersonateSlot, reinterpret_cast<void*>(&NotedImpersonation));
        g_realImpersonate = reinterpret_cast<ImpersonateFn>(impersonate.real());
        ImportSwap create(g_ntCreateFileSlot, reinterpret_cast<void*>(&TouchedNtCreateFile));
        g_realNtOpen = reinterpret_cast<NtCreateFileFn>(create.real());
        ImportSwap rename(g_ntSetInformationFileSlot, reinterpret_cast<void*>(&TouchedSetInformation));
        g_realSetInformation = reinterpret_cast<NtSetInformationFileFn>(rename.real());
        ImportSwap open(g_createFileSlot, reinterpret_cast<void*>(&TouchedCreateFile));
        g_realOpen = reinterpret_cast<CreateFileFn>(open.real());
        Run(0);
        ASSERT_TRUE(shell.Token()) << "the run did not look for the person at the desk";
        for (HANDLE token : g_impersonated) EXPECT_EQ(shell.Token(), token) << "acted as someone else";
    }
    EXPECT_FALSE(ActsAsAnother()) << "the thread still acts as the person at the desk";
    EXPECT_EQ(std::vector<std::string>(kEntryCount, std::to_string(CSIDL_PROGRAMS) + " desk"), g_folderQueries);
    EXPECT_EQ(std::vector<std::string>{LoadResString(IDS_START_MENU_HINT)}, BoxTexts());
    EXPECT_FALSE(Exists(own + "\\Quenvik")) << "a shortcut went into the setup's own account's menu";
    // Everything there made or opened as the person at the desk, nothing else: not the titles'
    // files, not the medium's, not the remover.
    std::set<std::string> asUser;
    for (const Touched& t : g_touched) {
        const bool theirs = t.path == desk || Below(t.path, desk);
        EXPECT_EQ(theirs, t.asUser) << t.path;
        if (theirs && t.asUser) asUser.insert(t.path);
    }
    for (const CatalogueEntry& e : kCatalogue) {
        const std::string name = e.copyFiles ? LoadResString(e.displayNameId) : e.fixedName;
        const std::string menuFolder = desk + "\\Quenvik\\" + name + "\\";
        EXPECT_TRUE(Exists(menuFolder + name + ".Lnk")) << menuFolder;
        for (const std::string& made : {desk + "\\Quenvik", menuFolder.substr(0, menuFolder.size() - 1), menuFolder + name + ".Lnk"})
            EXPECT_EQ(1u, asUser.count(made)) << made << " was not made as the person at the desk";
        uninstall::Entry entry;
        if (!e.copyFiles) continue;
        ASSERT_TRUE(uninstall::ReadEntry(e.folder, &entry)) << e.folder;
        EXPECT_EQ(menuFolder, entry.menuFolder);
        EXPECT_EQ(std::string(e.folder) + " program", ReadFile(paths::ProgramFile(run.programFiles + "\\Quenvik\\", e.folder)));
    }
}

BOOL WINAPI RefusedImpersonation(HANDLE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// Where the person at the desk cannot be taken on, nothing is made in their Start menu, nor in the
// setup's own account's instead: each entry is told once, as a menu folder that cannot be made,
// and its title is installed and listed with no menu folder.
TEST_F(InstallationRun, MakesNoShortcutAnywhereWhenThePersonAtTheDeskCannotBeTakenOn) {
    const std::string desk = dir + "\\desk\\Programs";
    ASSERT_TRUE(CreateDirectoryA((dir + "\\desk").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(desk.c_str(), nullptr));
    g_deskPrograms.assign(desk.begin(), desk.end());
    const std::string own = pathtext::ProgramsMenuFolder();
    run.programs = nullptr;
    {
        DeskShell shell;
        g_deskShell = &shell;
        ImportSwap folders(g_getFolderPathSlot, reinterpret_cast<void*>(&DeskFolderPath));
        ImportSwap impersonate(g_impersonateSlot, reinterpret_cast<void*>(&RefusedImpersonation));
        Run(0);
    }
    std::vector<std::string> told(kEntryCount, kShortcutFailed);
    told.push_back(LoadResString(IDS_START_MENU_HINT));
    EXPECT_EQ(told, BoxTexts());
    EXPECT_EQ(std::vector<std::string>{}, ListFolder(desk));
    EXPECT_FALSE(Exists(own + "\\Quenvik"));
    for (const CatalogueEntry& e : kCatalogue) {
        if (!e.copyFiles) continue;
        uninstall::Entry entry;
        entry.menuFolder = "unset";
        ASSERT_TRUE(uninstall::ReadEntry(e.folder, &entry)) << e.folder;
        EXPECT_EQ("", entry.menuFolder) << e.folder;
    }
}
}  // namespace
