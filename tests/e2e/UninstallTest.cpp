#include "tests/e2e/Scenario.h"

#include <psapi.h>

#include <algorithm>
#include <sstream>

#include "tests/e2e/Snapshot.h"
#include "tests/e2e/WideFolders.h"
#include "tests/support/Pixels.h"

// The titles installed by the real setup, listed and taken off through Wine's own reader and
// runner of the system's list of installed programs, which nobody here wrote.
namespace {
constexpr char kListKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

// A program of the prefix started with its own command line, ended if still running at the end.
class Program {
public:
    explicit Program(std::string commandLine, const char* folder = "C:\\", HANDLE output = nullptr) {
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        if (output) {
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdOutput = si.hStdError = output;
        }
        PROCESS_INFORMATION pi = {};
        if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, output != nullptr, 0, nullptr, folder, &si,
                           &pi)) {
            CloseHandle(pi.hThread);
            m_process = pi.hProcess;
        }
    }
    ~Program() {
        if (!m_process) return;
        if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) TerminateProcess(m_process, 99);
        WaitForSingleObject(m_process, kTimeoutMs);
        CloseHandle(m_process);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return m_process != nullptr; }
    // Its exit code once it has ended, or -1 after the timeout.
    long Exit(DWORD timeoutMs = kTimeoutMs) const {
        DWORD code = 0;
        if (!m_process || WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) return -1;
        GetExitCodeProcess(m_process, &code);
        return static_cast<long>(code);
    }

private:
    HANDLE m_process = nullptr;
};

// Wine's programs of the system's own bitness: from a 32-bit process on 64-bit Windows,
// System32 is the 32-bit folder, and "Sysnative" the real one.
std::string SystemProgram(const char* name) {
    BOOL wow64 = FALSE;
    const bool redirected = IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
    return std::string(redirected ? "C:\\windows\\Sysnative\\" : "C:\\windows\\system32\\") + name;
}

// What `uninstaller --list` prints: one "KEY|||DisplayName" a line. It writes in the OEM code
// page; the lines are turned into the ANSI one the titles' names are written in here.
std::vector<std::string> ListedPrograms() {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return {"no pipe"};
    std::string printed;
    {
        Program list(SystemProgram("uninstaller.exe") + " --list", "C:\\", write);
        CloseHandle(write);
        char buffer[4096];
        DWORD n = 0;
        while (::ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) printed.append(buffer, n);
        CloseHandle(read);
        if (list.Exit() != 0) return {"uninstaller --list failed"};
    }
    OemToCharBuffA(printed.data(), &printed[0], static_cast<DWORD>(printed.size()));
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Quenvik", 0) == 0) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A value under HKLM, read in `view`; false when there is none.
bool ReadValue(const std::string& path, const char* name, REGSAM view, DWORD* type, std::vector<char>* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return false;
    DWORD size = static_cast<DWORD>(value->size()) - 2;
    const LONG rc = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(value->data()), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
    value->resize(size + 2);  // what is stored need not end in terminators
    return true;
}

// The key of a title's entry under HKLM; a 32-bit process sees the 32-bit view.
std::string EntryKeyOf(const std::string& folder) { return std::string(kListKey) + "\\Quenvik." + folder; }

// A value of a title's entry, read in the 32-bit view; "<none>" when there is none.
std::string EntryString(const std::string& folder, const char* name) {
    std::vector<char> value(1024);
    DWORD type = 0;
    if (!ReadValue(EntryKeyOf(folder), name, KEY_WOW64_32KEY, &type, &value))
        return "<none>";
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(value.data()));
    return type == REG_SZ ? std::string(value.data()) : "<type " + std::to_string(type) + ">";
}

bool HasEntry(const std::string& folder, REGSAM view = KEY_WOW64_32KEY) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryKeyOf(folder).c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

LONG SetEntryString(const std::string& folder, const char* name, const std::string& value) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryKeyOf(folder).c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return rc;
}

// The files the system is to delete or rename at its next start, as "from|to" pairs.
std::vector<std::string> PendingRenames() {
    std::vector<char> value(65536);
    DWORD type = 0;
    if (!ReadValue(kSessionManager, "PendingFileRenameOperations", 0, &type, &value) || type != REG_MULTI_SZ) return {};
    std::vector<std::string> names;
    for (const char* p = value.data(); p < value.data() + value.size() && *p;) {
        const std::string from = p;
        p += from.size() + 1;
        const std::string to = p;
        p += to.size() + 1;
        names.push_back(from + "|" + to);
    }
    return names;
}

// Takes the deletions of our files off the list the next start carries out: one test's removal
// of the last title must not delete the next one's install.
void ForgetOurPendingRenames() {
    std::string kept;
    for (const std::string& pair : PendingRenames()) {
        if (pair.find("\\Quenvik") != std::string::npos) continue;
        const std::size_t bar = pair.find('|');
        kept += pair.substr(0, bar) + '\0' + pair.substr(bar + 1) + '\0';
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (kept.empty())
        RegDeleteValueA(key, "PendingFileRenameOperations");
    else
        RegSetValueExA(key, "PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.c_str()),
                       static_cast<DWORD>(kept.size() + 1));
    RegCloseKey(key);
}

// The file name of the program that owns window `w`.
std::string ProgramOf(HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return {};
    char path[MAX_PATH] = {};
    GetModuleFileNameExA(process, nullptr, path, MAX_PATH);
    CloseHandle(process);
    const std::string name = path;
    return name.substr(name.rfind('\\') + 1);
}

BOOL CALLBACK FindRemoverBox(HWND w, LPARAM found) {
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::string(cls) == "#32770" && Shown(w) && IsMessageBox(w) && ProgramOf(w) == "UNINST.EXE") {
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    return TRUE;
}

// A message box of the remover, shown; null after the timeout.
HWND AwaitRemoverBox() {
    HWND box = nullptr;
    PollUntil([&] {
        EnumWindows(&FindRemoverBox, reinterpret_cast<LPARAM>(&box));
        return box != nullptr;
    });
    return box;
}

// A setup started while the name is held says so in its one box, and ends when it is answered.
testing::AssertionResult SetupSaysBusyAndEnds() {
    SetupProcess setup;
    const HWND box = setup.Await(Visible(IsMessageBox));
    if (!box) return testing::AssertionFailure() << "no box was shown: " << setup.Describe();
    const std::string text = MessageBoxText(box);
    Click(box, IDOK);
    if (text != kAlreadyRunning) return testing::AssertionFailure() << "the box says \"" << text << "\"";
    if (!setup.AwaitExit()) return testing::AssertionFailure() << "it did not end: " << setup.Describe();
    return testing::AssertionSuccess();
}

// Which of the system's message icons a box shows now: the one that, drawn over what the box
// shows, changes (almost) nothing; "none" while no icon is drawn there. Handles of another
// process's icons cannot be compared.
const char* BoxIconNow(HWND box) {
    HWND icon = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child && !icon; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) icon = child;
    if (!icon) return "no icon";
    RECT rc, onScreen;
    GetClientRect(icon, &rc);
    GetWindowRect(icon, &onScreen);
    // From the screen: another process's window gives its own DC nothing to read here.
    auto capture = [&](Canvas& into) {
        HDC screen = GetDC(nullptr);
        BitBlt(into.dc(), 0, 0, rc.right, rc.bottom, screen, onScreen.left, onScreen.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
    };
    Canvas shown(rc.right, rc.bottom);
    capture(shown);
    const std::pair<const char*, LPCSTR> kinds[] = {{"question", IDI_QUESTION},
                                                    {"information", IDI_INFORMATION},
                                                    {"exclamation", IDI_EXCLAMATION},
                                                    {"stop", IDI_HAND}};
    const char* best = "none";
    int fewest = rc.right * rc.bottom + 1, next = fewest;
    for (const auto& [name, id] : kinds) {
        Canvas drawn(rc.right, rc.bottom);
        capture(drawn);
        DrawIconEx(drawn.dc(), 0, 0, LoadIconA(nullptr, id), 0, 0, 0, nullptr, DI_NORMAL);
        // An edge pixel drawn twice over itself blends a little darker; another icon's differs far.
        auto apart = [](COLORREF a, COLORREF b) {
            return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                       std::abs(GetBValue(a) - GetBValue(b)) > 96;
        };
        int changed = 0;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) changed += apart(drawn.at(x, y), shown.at(x, y));
        if (changed < fewest) {
            next = fewest;
            fewest = changed;
            best = name;
        } else if (changed < next) {
            next = changed;
        }
    }
    // Measured: the icon shown changes about 5% of the pixels, the nearest other one twice as many,
    // and a box not yet drawn about as many for each.
    return fewest * 2 <= next && fewest < rc.right * rc.bottom / 4 ? best : "none";
}

// The same once the box has drawn its icon, which a box just shown may not have done yet. It is
// made to paint first: until it has, the screen where it stands may still show the box before it.
std::string BoxIcon(HWND box) {
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::string kind = "none";
    PollUntil([&] { return (kind = BoxIconNow(box)) != "none"; }, 5000);
    return kind;
}

std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    wsprintfA(date, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return date;
}

ULONGLONG SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

class Uninstall : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        ForgetOurPendingRenames();
        root = kInstallRoot + "\\";
        remover = root + "UNINST.EXE";
    }
    void TearDown() override {
        ForgetOurPendingRenames();
        Scenario::TearDown();
    }

    // A whole run of the setup from the medium D: with these titles ticked; the boxes it showed.
    std::vector<std::string> Install(const std::vector<std::string>& folders) {
        SetupProcess setup;
        if (!Select(setup, folders)) return {"no selection: " + setup.Describe()};
        HWND panel = nullptr;
        std::vector<std::string> boxes = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
        if (!panel) return {"no panel: " + setup.Describe()};
        if (!QuitAndEnd(setup, panel)) boxes.push_back("did not end");
        return boxes;
    }

    // Everything on drive C: but the system's own folders.
    static Snapshot DriveC() {
        Snapshot s;
        Collect("C:", {"C:\\windows", TempFolder().substr(0, TempFolder().size() - 1)}, &s);
        return s;
    }

    // Starts Wine's runner of the entry `key`, which starts the entry's UninstallString.
    static std::string RemoveCommand(const std::string& folder) {
        return SystemProgram("uninstaller.exe") + " --remove Quenvik." + folder;
    }

    // Takes title `i` off through Wine's runner, answering the question with Yes or No; the
    // texts of the boxes after the question, each answered with OK.
    std::vector<std::string> Remove(const std::string& folder, bool yes) {
        return RemoveBy(RemoveCommand(folder), "C:\\", yes);
    }
    // The same through `command` started in `folder`.
    std::vector<std::string> RemoveBy(const std::string& command, const char* folder, bool yes) {
        Program runner(command, folder);
        if (!runner.started()) return {"the runner did not start"};
        HWND question = AwaitRemoverBox();
        if (!question) return {"no question"};
        question_ = MessageBoxText(question);
        questionCaption_ = Text(question);
        questionButtons_ = GetDlgItem(question, IDYES) && GetDlgItem(question, IDNO) && !GetDlgItem(question, IDOK);
        questionIcon_ = BoxIcon(question);
        Click(question, yes ? IDYES : IDNO);
        PollUntil([&] { return !IsWindow(question); });
        std::vector<std::string> told;
        for (;;) {
            HWND box = nullptr;
            PollUntil(
                [&] {
                    EnumWindows(&FindRemoverBox, reinterpret_cast<LPARAM>(&box));
                    return box != nullptr || runner.Exit(0) != -1;
                });
            if (!box) break;
            told.push_back(MessageBoxText(box));
            boxIcons_.push_back(BoxIcon(box));
            Click(box, IDOK);
            PollUntil([&] { return !IsWindow(box); });
        }
        if (runner.Exit() == -1) told.push_back("the runner did not end");
        return told;
    }

    std::string Folder(const std::string& folder) const { return root + folder; }
    std::string MenuFolder(const std::string& folder) const { return menu + "\\" + TitleName(folder); }
    static std::string Removed(const std::string& name) {
        return name + InCodePage(L" a \u00E9t\u00E9 supprim\u00E9 de votre ordinateur.");
    }
    static std::string FilesKept(const std::string& folder) {
        return InCodePage(L"Les fichiers que vous avez ajout\u00E9s ou modifi\u00E9s restent dans ") + folder + ".";
    }

    std::string root, remover;
    std::string question_, questionCaption_;
    bool questionButtons_ = false;
    std::string questionIcon_;
    std::vector<std::string> boxIcons_;
};

TEST_F(Uninstall, TitlesOneAndThreeAreListedWithTheirValues) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    EXPECT_EQ((std::vector<std::string>{"Quenvik.Nessa|||" + TitleName("Nessa"), "Quenvik.Pimlo|||" + TitleName("Pimlo")}),
              ListedPrograms());

    for (const std::string f : {"Pimlo", "Nessa"}) {
        SCOPED_TRACE(f);
        const std::string icon = Folder(f) + "\\" + f + ".ico";
        EXPECT_EQ(TitleName(f), EntryString(f, "DisplayName"));
        EXPECT_EQ("Tolvane Software", EntryString(f, "Publisher"));
        EXPECT_EQ(icon, EntryString(f, "DisplayIcon"));
        EXPECT_EQ(ReadFile("D:\\" + f + "\\" + f + ".ico"), ReadFile(icon)) << "no icon where DisplayIcon points";
        EXPECT_EQ(Folder(f) + "\\", EntryString(f, "InstallLocation"));
        EXPECT_EQ("\"" + remover + "\" " + f, EntryString(f, "UninstallString"));
        EXPECT_EQ("\"" + remover + "\" /quiet " + f, EntryString(f, "QuietUninstallString"));
        EXPECT_EQ("1", EntryString(f, "NoModify"));
        EXPECT_EQ("1", EntryString(f, "NoRepair"));
        const ULONGLONG bytes = SizeOf(Folder(f) + "\\" + f + ".exe") + SizeOf(icon);
        EXPECT_EQ(std::to_string((bytes + 1023) / 1024), EntryString(f, "EstimatedSize"));
        EXPECT_EQ(Today(), EntryString(f, "InstallDate"));
        EXPECT_EQ(MenuFolder(f) + "\\", EntryString(f, "QuenvikMenuFolder"));
        // The sample titles' own version: file version 2.5.3.17.
        EXPECT_EQ("2.5.3.17", EntryString(f, "DisplayVersion"));
        EXPECT_EQ("2", EntryString(f, "VersionMajor"));
        EXPECT_EQ("5", EntryString(f, "VersionMinor"));
    }
    EXPECT_FALSE(HasEntry("Zig2"));
    EXPECT_FALSE(HasEntry("Demo"));
    EXPECT_EQ(ReadFile("D:\\UNINST.EXE"), ReadFile(remover)) << "no remover where the entries point";
}

// A second run puts the medium's remover in place over a damaged one, as it does the titles.
TEST_F(Uninstall, ASecondRunPutsTheMediumsRemoverInPlace) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    WriteFile(remover, "damaged");
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    EXPECT_EQ(ReadFile("D:\\UNINST.EXE"), ReadFile(remover));
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Pimlo|||" + TitleName("Pimlo")}, ListedPrograms());
}

// A copy of the disc without the remover: the titles install, each is told once, none is listed.
TEST_F(Uninstall, WithoutTheRemoverTheTitlesInstallUnlistedAndEachIsToldOnce) {
    ASSERT_TRUE(SetMediumWritable(true));
    CopyTree("D:\\", "F:\\");
    RemoveTree("F:\\UNINST.EXE");
    ASSERT_FALSE(Exists("F:\\UNINST.EXE"));
    SetupProcess setup("F:\\SETUP.EXE");
    ASSERT_TRUE(Select(setup, {"Pimlo", "Zig2"})) << setup.Describe();
    HWND panel = nullptr;
    const auto boxes = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(QuitAndEnd(setup, panel));
    EXPECT_EQ((std::vector<std::string>{EntryFailed(TitleName("Pimlo")), EntryFailed(TitleName("Zig2"))}), boxes);
    EXPECT_TRUE(Exists(Folder("Pimlo") + "\\Pimlo.exe"));
    EXPECT_TRUE(Exists(Link("Zig2")));
    EXPECT_FALSE(Exists(remover));
    EXPECT_EQ(std::vector<std::string>{}, ListedPrograms());
}

TEST_F(Uninstall, RemovingTitleOneLeavesTitleThreeAndTheDemoAsTheyWere) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    const Snapshot before = DriveC();

    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_EQ("Voulez-vous supprimer " + TitleName("Pimlo") + " de votre ordinateur ?", question_);
    EXPECT_EQ("Tolvane Software", questionCaption_);
    EXPECT_TRUE(questionButtons_) << "not a Yes/No box";
    EXPECT_EQ("question", questionIcon_);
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

TEST_F(Uninstall, AnsweringNoChangesNothing) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    const Snapshot before = DriveC();
    EXPECT_EQ(std::vector<std::string>{}, Remove("Pimlo", false));
    EXPECT_EQ(before, DriveC());
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Pimlo|||" + TitleName("Pimlo")}, ListedPrograms());
}

// The last title takes the group, the demo's shortcut, the remover and the install root with it;
// the remover and the root go at the next start. A setup run before that start installs
// everything again, and the start leaves that alone.
TEST_F(Uninstall, TheLastTitleTakesEverythingOfOursByTheNextStart) {
    const Snapshot clean = DriveC();
    auto restart = [] {
        Program wineboot(SystemProgram("wineboot.exe") + " -r");
        return wineboot.Exit(120000);
    };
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
            ASSERT_EQ(0, restart());
            EXPECT_EQ(ReadFile("D:\\UNINST.EXE"), ReadFile(remover)) << "the start took the new remover";
            EXPECT_EQ(std::vector<std::string>{"Quenvik.Zig2|||" + TitleName("Zig2")}, ListedPrograms());
            EXPECT_TRUE(Exists(Folder("Zig2") + "\\Zig2.exe"));
        } else {
            ASSERT_EQ(0, restart());
            // Nothing of ours, and nothing else, is left; the folders that held ours have a new time.
            EXPECT_EQ(std::vector<std::string>{}, WrittenOutside(clean, DriveC(), {kInstallRoot, menu}));
            EXPECT_FALSE(Exists(kInstallRoot));
            EXPECT_EQ(std::vector<std::string>{}, PendingRenames());
            for (const std::string& f : TitleFolders()) EXPECT_FALSE(HasEntry(f)) << f;
        }
    }
}

// Installed on a Western system, taken off on a Japanese one (code page 932, which has no é):
// the remover, in UTF-8 as the setup, finds the shortcut and the folders under the title's
// name as written, and nothing of ours is left by the next start.
TEST_F(Uninstall, InstalledUnder1252AndRemovedUnder932NothingIsLeft) {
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

TEST_F(Uninstall, AFileTheTitleWroteStaysWithItsFolderAndTheUserIsToldWhere) {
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
TEST_F(Uninstall, ATitleWhoseFolderIsGoneLosesWhatIsLeft) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    RemoveTree(Folder("Pimlo"));
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_FALSE(Exists(MenuFolder("Pimlo")));
    EXPECT_FALSE(HasEntry("Pimlo"));
    EXPECT_TRUE(Exists(Link("Nessa")));
}

TEST_F(Uninstall, ARunningTitleIsToldOnceAndNothingChangesUntilItEnds) {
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

TEST_F(Uninstall, QuietlyNoBoxAndTheSameEndState) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    // A box would wait for an answer: the remover would not end.
    Program quiet(EntryString("Pimlo", "QuietUninstallString"));
    EXPECT_EQ(0, quiet.Exit());
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_FALSE(Exists(MenuFolder("Pimlo")));
    EXPECT_TRUE(Exists(Folder("Nessa") + "\\Nessa.exe"));
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Nessa|||" + TitleName("Nessa")}, ListedPrograms());
}

TEST_F(Uninstall, QuietExitCodesTellTheOutcome) {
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

// The entry is anyone's to change who is an administrator, or a program gone wrong: its icon and
// menu folder pointed at the Windows folder and at another user's, it leads the remover nowhere
// but to our own files, and the shortcut goes from where the setup writes it.
TEST_F(Uninstall, ADamagedEntryLeadsNowhereOutsideOurFiles) {
    const std::string other = "C:\\users\\other\\Documents\\";
    const std::string bait[] = {other + TitleName("Pimlo") + ".Lnk", other + "Pimlo\\Pimlo.exe", other + "Pimlo\\Pimlo.ico",
                                other + "Quenvik\\Demo\\Demo.Lnk"};
    for (const char* folder : {"C:\\users\\other", "C:\\users\\other\\Documents", "C:\\users\\other\\Documents\\Pimlo",
                               "C:\\users\\other\\Documents\\Quenvik", "C:\\users\\other\\Documents\\Quenvik\\Demo"})
        CreateDirectoryA(folder, nullptr);
    for (const std::string& file : bait) WriteFile(file, "another user's");
    for (const std::string& damaged : {std::string("C:\\windows\\"), other}) {
        SCOPED_TRACE(damaged);
        ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
        ASSERT_EQ(ERROR_SUCCESS, SetEntryString("Pimlo", "DisplayIcon", damaged + "Pimlo\\Pimlo.ico"));
        ASSERT_EQ(ERROR_SUCCESS, SetEntryString("Pimlo", "QuenvikMenuFolder", damaged));
        EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
        for (const std::string& file : bait) EXPECT_EQ("another user's", ReadFile(file)) << file;
        EXPECT_TRUE(Exists("C:\\windows\\system32\\kernel32.dll"));
        EXPECT_FALSE(Exists(Folder("Pimlo")));
        EXPECT_FALSE(HasEntry("Pimlo"));
        EXPECT_FALSE(Exists(menu));
    }
    RemoveTree("C:\\users\\other");
}

// The list's key refuses new entries and new values, for everyone: each title is told once.
TEST_F(Uninstall, AnEntryThatCannotBeWrittenIsToldOncePerTitle) {
    HKEY list = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kListKey, 0, READ_CONTROL | WRITE_DAC | KEY_WOW64_32KEY,
                                           &list));
    std::vector<BYTE> saved(4096);
    DWORD size = static_cast<DWORD>(saved.size());
    ASSERT_EQ(ERROR_SUCCESS, RegGetKeySecurity(list, DACL_SECURITY_INFORMATION, saved.data(), &size));

    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    std::vector<BYTE> aclBuffer(1024);
    ACL* acl = reinterpret_cast<ACL*>(aclBuffer.data());
    ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(aclBuffer.size()), ACL_REVISION));
    ASSERT_TRUE(AddAccessDeniedAce(acl, ACL_REVISION, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, everyone));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ | WRITE_DAC | READ_CONTROL | DELETE, everyone));
    SECURITY_DESCRIPTOR locked;
    InitializeSecurityDescriptor(&locked, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&locked, TRUE, acl, FALSE);
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(list, DACL_SECURITY_INFORMATION, &locked));
    // Wine makes a new key whatever the rights on its parent (measured): the two entries are
    // there beforehand, locked the same way, as Windows would lock a new one under that key.
    for (const char* f : {"Quenvik.Pimlo", "Quenvik.Nessa"}) {
        HKEY entry = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(list, f, 0, nullptr, 0, WRITE_DAC | KEY_WOW64_32KEY, nullptr, &entry,
                                                 nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(entry, DACL_SECURITY_INFORMATION, &locked));
        RegCloseKey(entry);
    }

    const std::vector<std::string> boxes = Install({"Pimlo", "Nessa"});
    EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(list, DACL_SECURITY_INFORMATION, saved.data()));
    RegCloseKey(list);
    FreeSid(everyone);

    EXPECT_EQ((std::vector<std::string>{EntryFailed(TitleName("Pimlo")), EntryFailed(TitleName("Nessa"))}), boxes);
    EXPECT_EQ(std::vector<std::string>{}, ListedPrograms());
    // The titles themselves are installed.
    EXPECT_TRUE(Exists(Folder("Pimlo") + "\\Pimlo.exe"));
    EXPECT_TRUE(Exists(Link("Nessa")));
}

// On 64-bit Windows the 32-bit setup's entries are in the 32-bit view, where the system's
// 64-bit list looks too.
TEST_F(Uninstall, EntriesAreInThe32BitViewAndTheSystemsOwnListShowsThem) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    EXPECT_TRUE(HasEntry("Pimlo", KEY_WOW64_32KEY));
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
        EXPECT_FALSE(HasEntry("Pimlo", KEY_WOW64_64KEY));
    }
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Pimlo|||" + TitleName("Pimlo")}, ListedPrograms());
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_EQ(std::vector<std::string>{}, ListedPrograms());
}
// Copies of a DLL that leaves a marker when loaded, under names the system and its DLLs look
// for beside a program and in its current directory.
const char* const kPlanted[] = {"shcore",   "shlwapi", "version", "uxtheme", "dwmapi",  "propsys", "cryptbase",
                                "profapi",  "userenv", "oleaut32", "comctl32", "imm32",  "linkinfo"};

std::vector<std::string> PlantedMarkers() {
    std::vector<std::string> found;
    for (const std::string& name : ListFolder(TempFolder()))
        if (name.rfind("planted-", 0) == 0) found.push_back(name);
    return found;
}

void ClearPlantedMarkers() {
    for (const std::string& name : PlantedMarkers()) DeleteFileA((TempFolder() + name).c_str());
}

// The remover runs elevated from the install root, and whatever folder it was started in may
// hold anything: DLLs there named like the system's are not loaded.
TEST_F(Uninstall, TheRemoverLoadsNoDllFromBesideItOrItsCurrentFolder) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    ClearPlantedMarkers();
    ASSERT_TRUE(SetMediumWritable(true));
    for (const std::string& folder : {root, std::string("F:\\")})
        for (const char* name : kPlanted)
            ASSERT_TRUE(CopyFileA(PLANTED_DLL, (folder + name + ".dll").c_str(), FALSE)) << folder << name;

    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, RemoveBy("\"" + remover + "\" Pimlo", "F:\\", true));
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_EQ(std::vector<std::string>{}, PlantedMarkers());
    for (const char* name : kPlanted) DeleteFileA((std::string("F:\\") + name + ".dll").c_str());
    ClearPlantedMarkers();
}

// The remover's guards, each tried as a hostile or unlucky user would: what it must leave alone
// stays, what is ours goes, and the list of installed programs tells the truth about the disk.
class RemoverGuard : public Uninstall {
protected:
    void TearDown() override {
        for (const std::string& link : links_) RemoveHostLink(link);
        RemoveTree("C:\\victim");
        // What a failed case may have left that keeps an entry from being deleted.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (EntryKeyOf("Pimlo") + "\\Stuck").c_str());
        Uninstall::TearDown();
    }

    // Starts `command` and answers each box the remover shows, Yes to a question when `yes`; the
    // texts of the boxes in order, and the exit code in `code`.
    std::vector<std::string> Run(const std::string& command, long* code, bool yes = true,
                                 const char* folder = "C:\\") {
        Program remover(command, folder);
        std::vector<std::string> told;
        if (!remover.started()) return {"did not start"};
        for (;;) {
            HWND box = nullptr;
            PollUntil([&] {
                EnumWindows(&FindRemoverBox, reinterpret_cast<LPARAM>(&box));
                return box != nullptr || remover.Exit(0) != -1;
            });
            if (!box) break;
            told.push_back(MessageBoxText(box));
            Click(box, GetDlgItem(box, IDYES) ? (yes ? IDYES : IDNO) : IDOK);
            PollUntil([&] { return !IsWindow(box); });
        }
        *code = remover.Exit();
        return told;
    }
    long Quietly(const std::string& arguments) {
        Program quiet("\"" + remover + "\" /quiet " + arguments);
        return quiet.Exit();
    }
    std::string Question(const std::string& folder) const {
        return "Voulez-vous supprimer " + TitleName(folder) + " de votre ordinateur ?";
    }

    // Every title whose program is installed is listed, with a remover that is there, and every
    // title listed is installed.
    ::testing::AssertionResult ListIsTrue() const {
        const std::vector<std::string> listed = ListedPrograms();
        for (const std::string& f : TitleFolders()) {
            const bool isListed =
                std::find(listed.begin(), listed.end(), "Quenvik." + f + "|||" + TitleName(f)) != listed.end();
            if (isListed != Exists(Folder(f) + "\\" + f + ".exe"))
                return testing::AssertionFailure() << f << (isListed ? " is listed and not installed"
                                                                      : " is installed and not listed");
            if (isListed && !Exists(remover)) return testing::AssertionFailure() << f << " is listed with no remover";
        }
        return testing::AssertionSuccess();
    }
    static long Restart() {
        Program wineboot(SystemProgram("wineboot.exe") + " -r");
        return wineboot.Exit(120000);
    }
    // A link made from the Linux side, taken away again at the end.
    bool HostLink(const std::string& link, const std::string& target) {
        links_.push_back(link);
        return MakeHostLink(link, target);
    }

    static std::string NotInRoot(const std::string& name) {
        return InCodePage(L"Ce programme de d\u00E9sinstallation ne se trouve pas dans le dossier d'installation de ") +
               name + InCodePage(L" : rien n'a \u00E9t\u00E9 supprim\u00E9.");
    }
    std::vector<std::string> links_;
};

// What a user turned into a link to a folder of theirs (or a file) in the Start menu: the remover
// leaves the link alone, and with it what it points to, takes off the rest and says what it left.
struct MenuLinkCase {
    const char* name;
    int kept;  // which folders the end box names: 1 the title's menu folder, 2 the demo's, 4 the group
};
class MenuLink : public RemoverGuard, public testing::WithParamInterface<MenuLinkCase> {};

TEST_P(MenuLink, IsLeftAloneWithWhatItPointsTo) {
    const std::string which = GetParam().name;
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    ASSERT_TRUE(CreateDirectoryA("C:\\victim", nullptr));
    std::vector<std::string> victims;
    if (which == "TitleFolder") {
        victims = {"C:\\victim\\" + TitleName("Pimlo") + ".Lnk"};
        RemoveTree(MenuFolder("Pimlo"));
        ASSERT_TRUE(HostLink(MenuFolder("Pimlo"), "C:\\victim"));
    } else if (which == "Shortcut") {
        victims = {"C:\\victim\\" + TitleName("Pimlo") + ".Lnk"};
        RemoveTree(Link("Pimlo"));
        WriteFile(victims[0], "the user's");
        ASSERT_TRUE(HostLink(Link("Pimlo"), victims[0]));
    } else if (which == "DemoFolder") {
        victims = {"C:\\victim\\Demo.Lnk"};
        RemoveTree(menu + "\\Demo");
        ASSERT_TRUE(HostLink(menu + "\\Demo", "C:\\victim"));
    } else {
        ASSERT_TRUE(CreateDirectoryA(("C:\\victim\\" + TitleName("Pimlo")).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA("C:\\victim\\Demo", nullptr));
        victims = {"C:\\victim\\" + TitleName("Pimlo") + "\\" + TitleName("Pimlo") + ".Lnk", "C:\\victim\\Demo\\Demo.Lnk"};
        RemoveTree(menu);
        ASSERT_TRUE(HostLink(menu, "C:\\victim"));
    }
    for (const std::string& victim : victims) WriteFile(victim, "the user's");

    std::string told = Removed(TitleName("Pimlo")) + "\n";
    const int kept = GetParam().kept;
    if (kept & 1) told += "\n" + FilesKept(MenuFolder("Pimlo") + "\\");
    if (kept & 2) told += "\n" + FilesKept(menu + "\\Demo\\");
    if (kept & 4) told += "\n" + FilesKept(menu + "\\");
    EXPECT_EQ(std::vector<std::string>{told}, Remove("Pimlo", true));
    for (const std::string& victim : victims) EXPECT_EQ("the user's", ReadFile(victim)) << victim;
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_FALSE(HasEntry("Pimlo"));
    EXPECT_TRUE(ListIsTrue());
}

INSTANTIATE_TEST_SUITE_P(RemoverGuard, MenuLink,
                         testing::Values(MenuLinkCase{"TitleFolder", 1}, MenuLinkCase{"Shortcut", 1},
                                         MenuLinkCase{"DemoFolder", 2}, MenuLinkCase{"Group", 1 | 4}),
                         [](const testing::TestParamInfo<MenuLinkCase>& info) { return std::string(info.param.name); });

// Started from a copy of the disc, from the disc itself, or with an entry whose install location
// is gone or damaged, the remover touches nothing and says so; the title stays installed and listed.
TEST_F(RemoverGuard, OutsideTheRecordedInstallRootNothingIsTouched) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    ASSERT_TRUE(SetMediumWritable(true));
    CopyTree("D:\\", "F:\\");
    const struct {
        const char* name;
        std::string remover;
        std::function<void()> damage;
    } cases[] = {
        {"a copy of the disc", "F:\\UNINST.EXE", [] {}},
        {"the disc", "D:\\UNINST.EXE", [] {}},
        {"no location", remover, [] { DeleteRegistryValue(HKEY_LOCAL_MACHINE, EntryKeyOf("Pimlo").c_str(), "InstallLocation"); }},
        {"an empty location", remover, [] { SetEntryString("Pimlo", "InstallLocation", ""); }},
        {"another folder", remover, [] { SetEntryString("Pimlo", "InstallLocation", "C:\\windows\\Pimlo\\"); }},
        {"another title's folder name", remover,
         [this] { SetEntryString("Pimlo", "InstallLocation", root + "Zig2\\"); }},
    };
    const std::string location = EntryString("Pimlo", "InstallLocation");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        const Snapshot before = DriveC();
        long code = 0;
        EXPECT_EQ(std::vector<std::string>{NotInRoot(TitleName("Pimlo"))}, Run("\"" + c.remover + "\" Pimlo", &code));
        EXPECT_EQ(6, code);
        Program quiet("\"" + c.remover + "\" /quiet Pimlo");
        EXPECT_EQ(6, quiet.Exit());
        EXPECT_EQ(before, DriveC());
        EXPECT_TRUE(Exists("F:\\Pimlo\\Pimlo.exe"));
        EXPECT_TRUE(ListIsTrue());
        SetEntryString("Pimlo", "InstallLocation", location);
    }
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_TRUE(ListIsTrue());
}

// Installed under a program-files folder the Western European code page cannot write, and
// started there by its long name, the remover takes its own title off and not the one of the
// folder that is its look-alike in that code page.
TEST_F(RemoverGuard, StartedByALongNameOutsideTheCodePageItRemovesItsOwnTitle) {
    const std::wstring real = L"C:\\Programy \x0141\x00F3" L"d\x017A";
    const std::string lookAlike = InCodePage(L"C:\\Programy L\u00F3dz");
    ASSERT_TRUE(CreateDirectoryW(real.c_str(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(HKEY_LOCAL_MACHINE, kRegistryKey, "ProgramFilesDir", real));
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    const std::wstring installed = real + L"\\Quenvik\\Pimlo\\Pimlo.exe";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(installed.c_str()));
    CreateDirectoryA(lookAlike.c_str(), nullptr);
    CopyTree(real + L"\\Quenvik", WideOf(lookAlike) + L"\\Quenvik");
    for (const std::string& f : {lookAlike + "\\Quenvik\\Pimlo\\Pimlo.exe", lookAlike + "\\Quenvik\\UNINST.EXE"})
        ASSERT_TRUE(Exists(f)) << f;

    std::wstring command = L"\"" + real + L"\\Quenvik\\UNINST.EXE\" /quiet Pimlo";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, L"C:\\", &si, &pi));
    CloseHandle(pi.hThread);
    DWORD code = 99;
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, kTimeoutMs));
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(0u, code);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(installed.c_str()));
    EXPECT_TRUE(Exists(lookAlike + "\\Quenvik\\Pimlo\\Pimlo.exe"));
    EXPECT_FALSE(HasEntry("Pimlo"));
    RemoveTree(real);
    RemoveTree(lookAlike);
}

// Whoever holds the setup's name, another user or a program, keeps every remover and setup from
// changing anything; each says so, quiet ones by exit code 7 alone.
TEST_F(RemoverGuard, WhileSomeoneElseHoldsTheNameNothingChanges) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    const Snapshot before = DriveC();
    {
        KernelObject held(CreateMutexA(nullptr, FALSE, "Global\\TolvaneSoftware.QuenvikSetup"));
        ASSERT_TRUE(held);
        EXPECT_EQ(7, Quietly("Pimlo"));
        long code = 0;
        EXPECT_EQ(std::vector<std::string>{kAlreadyRunning}, Run("\"" + remover + "\" Pimlo", &code));
        EXPECT_EQ(7, code);
        EXPECT_EQ(std::vector<std::string>{kAlreadyRunning}, Run("\"" + remover + "\"", &code)) << "the name comes first";
        EXPECT_EQ(7, code);
        EXPECT_TRUE(SetupSaysBusyAndEnds());
    }
    EXPECT_EQ(before, DriveC());
    EXPECT_TRUE(ListIsTrue());
}

// A setup at its selection holds off a quiet remover; the setup then completes as it would.
TEST_F(RemoverGuard, ASetupAtWorkHoldsOffTheRemover) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    SetupProcess setup;
    ASSERT_TRUE(setup.Await(Visible(IsSelection))) << setup.Describe();
    EXPECT_EQ(7, Quietly("Pimlo"));
    EXPECT_TRUE(Exists(Folder("Pimlo") + "\\Pimlo.exe"));
    ASSERT_TRUE(Select(setup, {"Pimlo", "Zig2"})) << setup.Describe();
    HWND panel = nullptr;
    EXPECT_EQ(std::vector<std::string>{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(QuitAndEnd(setup, panel));
    EXPECT_EQ((std::vector<std::string>{"Quenvik.Pimlo|||" + TitleName("Pimlo"), "Quenvik.Zig2|||" + TitleName("Zig2")}),
              ListedPrograms());
    EXPECT_TRUE(ListIsTrue());
}

// Whether a process runs the program at `path`.
bool Runs(const std::string& path) {
    DWORD pids[1024], bytes = 0;
    if (!EnumProcesses(pids, sizeof pids, &bytes)) return false;
    for (DWORD i = 0; i < bytes / sizeof *pids; ++i) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pids[i]);
        if (!process) continue;
        char image[MAX_PATH] = {};
        GetModuleFileNameExA(process, nullptr, image, MAX_PATH);
        CloseHandle(process);
        if (lstrcmpiA(image, path.c_str()) == 0) return true;
    }
    return false;
}

// With the run's work done the panel holds nobody off: a quiet removal goes ahead beside it, and
// a click on the title it took off starts nothing and shows nothing, also where the removal left
// a program of the user's in the title's folder.
TEST_F(RemoverGuard, BesideThePanelARemovalGoesAheadAndWhatItTookOffStartsNothing) {
    const struct {
        const char* name;
        bool usersProgram;
    } cases[] = {{"its program gone", false}, {"a program of the user's left there", true}};
    const std::string pimlo = Folder("Pimlo") + "\\Pimlo.exe", nessa = Folder("Nessa") + "\\Nessa.exe";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupProcess setup;
        ASSERT_TRUE(Select(setup, {"Pimlo", "Nessa"})) << setup.Describe();
        HWND panel = nullptr;
        ASSERT_EQ(std::vector<std::string>{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
        ASSERT_TRUE(panel) << setup.Describe();
        // A file no longer as the setup recorded it is the user's: the removal leaves it.
        if (c.usersProgram) {
            ASSERT_TRUE(Pad(pimlo, 1));
        }
        EXPECT_EQ(0, Quietly("Pimlo"));
        EXPECT_FALSE(HasEntry("Pimlo"));
        EXPECT_EQ(c.usersProgram, Exists(pimlo));

        Click(panel, EntryOf("Pimlo").buttonId);
        // The panel takes its clicks in order: once Nessa runs, Pimlo's click has been answered.
        Click(panel, EntryOf("Nessa").buttonId);
        EXPECT_TRUE(PollUntil([&] { return Launched(nessa); })) << "title 3 did not start";
        EXPECT_FALSE(Runs(pimlo)) << "the title taken off was started";
        for (HWND w : setup.Windows()) EXPECT_FALSE(Shown(w) && IsMessageBox(w)) << MessageBoxText(w);
        EXPECT_TRUE(Shown(panel));
        // Nessa may not have shown its window yet, by which the titles are found and closed.
        EXPECT_TRUE(PollUntil([&] {
            CloseSampleTitles();
            return !Runs(nessa);
        }));
        EXPECT_TRUE(QuitAndEnd(setup, panel));
        EXPECT_FALSE(Launched(pimlo));
        ClearLaunchRecord();
    }
}

// With the remover's question open, a setup and a second remover started beside it change
// nothing; Yes then takes the last title off, and a new install before the next start keeps its
// remover through that start.
TEST_F(RemoverGuard, WhileTheQuestionIsOpenASetupAndASecondRemoverWait) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    Program first("\"" + remover + "\" Pimlo");
    HWND question = AwaitRemoverBox();
    ASSERT_TRUE(question);
    EXPECT_EQ(Question("Pimlo"), MessageBoxText(question));
    EXPECT_TRUE(SetupSaysBusyAndEnds());
    EXPECT_EQ(7, Quietly("Pimlo"));
    EXPECT_TRUE(Exists(Folder("Pimlo") + "\\Pimlo.exe"));
    Click(question, IDYES);
    HWND done = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        HWND box = nullptr;
        EnumWindows(&FindRemoverBox, reinterpret_cast<LPARAM>(&box));
        return (done = box != question ? box : nullptr) != nullptr;
    }));
    EXPECT_EQ(Removed(TitleName("Pimlo")), MessageBoxText(done));
    Click(done, IDOK);
    EXPECT_EQ(0, first.Exit());
    EXPECT_TRUE(ListIsTrue());

    ASSERT_EQ(std::vector<std::string>{}, Install({"Zig2"}));
    ASSERT_EQ(0, Restart());
    EXPECT_EQ(ReadFile("D:\\UNINST.EXE"), ReadFile(remover));
    EXPECT_TRUE(ListIsTrue());
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Zig2|||" + TitleName("Zig2")}, ListedPrograms());
}

// Two quiet removers of the last title at once: one removes it, the other waits its turn, finds
// nothing left or finds no program to start; the plain remover is never scheduled for the next start, so a new install keeps it.
TEST_F(RemoverGuard, TwoRemoversAtOnceRemoveOnceAndANewInstallKeepsItsRemover) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
        Program a("\"" + remover + "\" /quiet Pimlo"), b("\"" + remover + "\" /quiet Pimlo");
        // The other waits its turn (7), finds nothing left (2), or cannot start at all: the first
        // has already renamed the program file away.
        auto lost = [](const Program& p, long code) { return code == 2 || code == 7 || !p.started(); };
        const long codeA = a.Exit(), codeB = b.Exit();
        EXPECT_TRUE((codeA == 0 && lost(b, codeB)) || (codeB == 0 && lost(a, codeA))) << codeA << ", " << codeB;
        for (const std::string& pair : PendingRenames())
            EXPECT_EQ(std::string::npos, pair.find("UNINST.EXE|")) << pair;
        EXPECT_TRUE(ListIsTrue());
    }
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    ASSERT_EQ(0, Restart());
    EXPECT_TRUE(Exists(remover));
    EXPECT_TRUE(ListIsTrue());
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Pimlo|||" + TitleName("Pimlo")}, ListedPrograms());
}

// A file of ours the user replaced or rewrote is theirs now: it stays with its folder, and the end
// box names every folder that keeps something, one line each.
TEST_F(RemoverGuard, WhatTheUserChangedStaysAndEachFolderThatKeepsSomethingIsNamed) {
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
TEST_F(RemoverGuard, AnEntryWithoutTheRecordRemovesByTheCataloguesNames) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    ASSERT_EQ(ERROR_SUCCESS, DeleteRegistryValue(HKEY_LOCAL_MACHINE, EntryKeyOf("Pimlo").c_str(), "QuenvikProgramRecord"));
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, EntryKeyOf("Pimlo").c_str(), "QuenvikIconRecord");
    WriteFile(Folder("Pimlo") + "\\Pimlo.ico", "rewritten");
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_TRUE(ListIsTrue());
}

// A read-only file of ours goes; when the removal is called off, the mark is back.
TEST_F(RemoverGuard, AReadOnlyFileOfOursGoesAndKeepsItsMarkWhenNothingGoes) {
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
TEST_F(RemoverGuard, LeftoversOfASetupAndEarlierRemoversGo) {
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

// A menu value that is missing, of another type, too long or not one of ours: the shortcut goes
// from where the setup writes it for this user, and the demo's and the group with the last title.
TEST_F(RemoverGuard, ADamagedMenuValueFallsBackToTheUsersMenu) {
    const struct {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"missing", [] { DeleteRegistryValue(HKEY_LOCAL_MACHINE, EntryKeyOf("Pimlo").c_str(), "QuenvikMenuFolder"); }},
        {"empty", [] { SetEntryString("Pimlo", "QuenvikMenuFolder", ""); }},
        {"another type",
         [] {
             const DWORD one = 1;
             WriteRegistryValue(HKEY_LOCAL_MACHINE, EntryKeyOf("Pimlo").c_str(), "QuenvikMenuFolder", REG_DWORD, &one,
                                sizeof one);
         }},
        {"300 characters", [] { SetEntryString("Pimlo", "QuenvikMenuFolder", "C:\\" + std::string(297, 'x')); }},
        {"refused", [] { SetEntryString("Pimlo", "QuenvikMenuFolder", "C:\\windows\\"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
        c.damage();
        EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
        EXPECT_FALSE(Exists(menu)) << "a shortcut, the demo's or the group stays";
        EXPECT_TRUE(Exists("C:\\windows\\system32\\kernel32.dll"));
        EXPECT_TRUE(ListIsTrue());
    }
}

// The entry cannot be taken off the list: the files are gone, and the user is told.
TEST_F(RemoverGuard, AnEntryThatCannotBeTakenOffEndsWithCode5) {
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
TEST_F(RemoverGuard, WithoutATitleOrWithAnotherTheBoxSaysWhatToDo) {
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
