#include "tests/e2e/RemoverScenario.h"

#include <psapi.h>

#include <algorithm>
#include <sstream>

#include "tests/support/Pixels.h"

namespace {
constexpr char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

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

struct BoxSearch {
    HWND besides;
    HWND found;
};

BOOL CALLBACK FindRemoverBox(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<BoxSearch*>(p);
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (w != search->besides && std::string(cls) == "#32770" && Shown(w) && IsMessageBox(w) &&
        ProgramOf(w) == "UNINST.EXE") {
        search->found = w;
        return FALSE;
    }
    return TRUE;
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
}  // namespace

Program::Program(std::string commandLine, const char* folder, HANDLE output) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (output) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = si.hStdError = output;
    }
    PROCESS_INFORMATION pi = {};
    if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, output != nullptr, 0, nullptr, folder, &si, &pi)) {
        CloseHandle(pi.hThread);
        m_process = pi.hProcess;
    }
}

Program::~Program() {
    if (!m_process) return;
    if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) TerminateProcess(m_process, 99);
    WaitForSingleObject(m_process, kTimeoutMs);
    CloseHandle(m_process);
}

long Program::Exit(DWORD timeoutMs) const {
    DWORD code = 0;
    if (!m_process || WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) return -1;
    GetExitCodeProcess(m_process, &code);
    return static_cast<long>(code);
}

std::string SystemProgram(const char* name) {
    BOOL wow64 = FALSE;
    const bool redirected = IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
    return std::string(redirected ? "C:\\windows\\Sysnative\\" : "C:\\windows\\system32\\") + name;
}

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
    // It writes in the OEM code page.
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

std::string EntryKeyOf(const std::string& folder) { return std::string(kListKey) + "\\Quenvik." + folder; }

std::string EntryString(const std::string& folder, const char* name) {
    std::vector<char> value(1024);
    DWORD type = 0;
    if (!ReadValue(EntryKeyOf(folder), name, KEY_WOW64_32KEY, &type, &value)) return "<none>";
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(value.data()));
    return type == REG_SZ ? std::string(value.data()) : "<type " + std::to_string(type) + ">";
}

bool HasEntry(const std::string& folder, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryKeyOf(folder).c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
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

HWND RemoverBoxNow(HWND besides) {
    BoxSearch search{besides, nullptr};
    EnumWindows(&FindRemoverBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND AwaitRemoverBox(HWND besides) {
    HWND box = nullptr;
    PollUntil([&] { return (box = RemoverBoxNow(besides)) != nullptr; });
    return box;
}

std::vector<RemoverBox> AnswerRemoverBoxes(const Program& started, bool yes, bool icons) {
    std::vector<RemoverBox> boxes;
    for (;;) {
        HWND box = nullptr;
        PollUntil([&] { return (box = RemoverBoxNow()) != nullptr || started.Exit(0) != -1; });
        if (!box) break;
        RemoverBox seen;
        seen.text = MessageBoxText(box);
        seen.caption = Text(box);
        seen.yesNo = GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO) && !GetDlgItem(box, IDOK);
        if (icons) seen.icon = BoxIcon(box);
        boxes.push_back(seen);
        Click(box, GetDlgItem(box, IDYES) ? (yes ? IDYES : IDNO) : IDOK);
        PollUntil([&] { return !IsWindow(box); });
    }
    return boxes;
}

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

void RemoverScenario::SetUp() {
    Scenario::SetUp();
    ForgetOurPendingRenames();
    root = kInstallRoot + "\\";
    remover = root + "UNINST.EXE";
}

void RemoverScenario::TearDown() {
    // What a failed case may have left that keeps an entry from being deleted.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (EntryKeyOf("Pimlo") + "\\Stuck").c_str());
    ForgetOurPendingRenames();
    Scenario::TearDown();
}

std::vector<std::string> RemoverScenario::InstallThrough(SetupProcess& setup, const std::vector<std::string>& folders) {
    if (!Select(setup, folders)) return {"no selection: " + setup.Describe()};
    HWND panel = nullptr;
    std::vector<std::string> boxes = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
    if (!panel) return {"no panel: " + setup.Describe()};
    if (!QuitAndEnd(setup, panel)) boxes.push_back("did not end");
    return boxes;
}

std::vector<std::string> RemoverScenario::Install(const std::vector<std::string>& folders, const std::string& exe) {
    SetupProcess setup(exe);
    return InstallThrough(setup, folders);
}

Snapshot RemoverScenario::DriveC() {
    Snapshot s;
    Collect("C:", {"C:\\windows", TempFolder().substr(0, TempFolder().size() - 1)}, &s);
    return s;
}

std::vector<std::string> RemoverScenario::Remove(const std::string& folder, bool yes) {
    // Wine's runner starts the entry's UninstallString and waits for it.
    return RemoveBy(SystemProgram("uninstaller.exe") + " --remove Quenvik." + folder, "C:\\", yes);
}

std::vector<std::string> RemoverScenario::RemoveBy(const std::string& command, const char* folder, bool yes) {
    Program runner(command, folder);
    if (!runner.started()) return {"the runner did not start"};
    const std::vector<RemoverBox> boxes = AnswerRemoverBoxes(runner, yes, true);
    if (boxes.empty()) return {"no question"};
    question_ = boxes.front();
    std::vector<std::string> told;
    boxIcons_.clear();
    for (auto box = boxes.begin() + 1; box != boxes.end(); ++box) {
        told.push_back(box->text);
        boxIcons_.push_back(box->icon);
    }
    if (runner.Exit() == -1) told.push_back("the runner did not end");
    return told;
}

std::vector<std::string> RemoverScenario::Run(const std::string& command, long* code, bool yes) {
    Program started(command);
    if (!started.started()) return {"did not start"};
    std::vector<std::string> told;
    for (const RemoverBox& box : AnswerRemoverBoxes(started, yes)) told.push_back(box.text);
    *code = started.Exit();
    return told;
}

long RemoverScenario::Quietly(const std::string& arguments) {
    Program quiet("\"" + remover + "\" /quiet " + arguments);
    return quiet.Exit();
}

long RemoverScenario::Restart() {
    Program wineboot(SystemProgram("wineboot.exe") + " -r");
    return wineboot.Exit(120000);
}

::testing::AssertionResult RemoverScenario::ListIsTrue() const {
    const std::vector<std::string> listed = ListedPrograms();
    for (const std::string& f : TitleFolders()) {
        const bool isListed = std::find(listed.begin(), listed.end(), "Quenvik." + f + "|||" + TitleName(f)) != listed.end();
        if (isListed != Exists(Folder(f) + "\\" + f + ".exe"))
            return testing::AssertionFailure() << f << (isListed ? " is listed and not installed"
                                                                  : " is installed and not listed");
        if (isListed && !Exists(remover)) return testing::AssertionFailure() << f << " is listed with no remover";
    }
    return testing::AssertionSuccess();
}
