#include "tests/e2e/Driver.h"

#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "install/Catalogue.h"
#include "res/resource.h"

SetupProcess::SetupProcess(const std::string& exe, const std::string& folder) {
    // The first three characters of a full path are its drive root: "D:\SETUP.EXE" starts in "D:\"
    // unless a folder is given.
    const std::string root = folder.empty() ? exe.substr(0, 3) : folder;
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, root.c_str(),
                       &si, &pi)) {
        m_thread = pi.hThread;
        m_process = pi.hProcess;
        m_pid = pi.dwProcessId;
    }
}

SetupProcess::SetupProcess(const std::wstring& exe, const std::wstring& folder) {
    // The quotes keep a path with spaces together as one argument. The string is a local copy
    // because CreateProcessW may write into the command line it is given.
    std::wstring command = L"\"" + exe + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
        m_thread = pi.hThread;
        m_process = pi.hProcess;
        m_pid = pi.dwProcessId;
    }
}

namespace {
// A shell's command that runs `exe` with `arguments` through Wine under `locale`, in the prefix of
// the tests and on their display, then does `after`. glibc finds no locale that was never
// generated, and Wine then names the host's files in ASCII, so each locale is given the host's
// own UTF-8 one under its name, as a system that has it generated names them. The DLL overrides
// of the session (tools/wine-session.sh) are given again: Wine passes none to a host program.
std::string UnderLocale(const std::string& exe, const std::string& arguments, HostLocale locale,
                        const std::string& after) {
    // A quote inside the command line's own quotes is written \" there.
    const std::string name = locale.name;
    std::string command = "locales=\\\"$WINEPREFIX/locales\\\"; mkdir -p \\\"$locales\\\" && "
                          "ln -sfn /usr/lib/locale/C.utf8 \\\"$locales/" + name + "\\\" && "
                          "LOCPATH=\\\"$locales\\\" LC_ALL=" + name +
                          " WINEDLLOVERRIDES='winemenubuilder.exe=d;mscoree=d;mshtml=d' wine '" + exe + "'";
    std::istringstream words(arguments);
    for (std::string word; words >> word;) command += " '" + word + "'";
    return "/bin/sh -c \"" + command + after + "\"";
}

// The processes that run now.
std::vector<DWORD> ProcessIds() {
    std::vector<DWORD> ids(4096);
    DWORD bytes = 0;
    if (!EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return {};
    ids.resize(bytes / sizeof(DWORD));
    return ids;
}

// Whether the process `id` runs the program `exe`; then its handle, with every access, in `opened`.
bool Runs(DWORD id, const std::string& exe, HANDLE* opened) {
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, id);
    if (!process) return false;
    char image[MAX_PATH * 3] = "";
    if (GetModuleFileNameExA(process, nullptr, image, sizeof image) && lstrcmpiA(image, exe.c_str()) == 0) {
        *opened = process;
        return true;
    }
    CloseHandle(process);
    return false;
}
}  // namespace

SetupProcess::SetupProcess(const std::string& exe, const std::string& arguments, HostLocale locale) {
    const std::vector<DWORD> before = ProcessIds();
    if (!StartOnHost(UnderLocale(exe, arguments, locale, ""))) return;
    PollUntil([&] {
        for (DWORD id : ProcessIds())
            if (std::find(before.begin(), before.end(), id) == before.end() && Runs(id, exe, &m_process)) {
                m_pid = id;
                return true;
            }
        return false;
    });
}

bool ProgramRuns(const std::wstring& path) {
    for (DWORD id : ProcessIds()) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
        if (!process) continue;
        wchar_t image[MAX_PATH] = L"";
        const bool runs = GetModuleFileNameExW(process, nullptr, image, MAX_PATH) && lstrcmpiW(image, path.c_str()) == 0;
        CloseHandle(process);
        if (runs) return true;
    }
    return false;
}

long RunUnderLocale(const std::string& exe, const std::string& arguments, HostLocale locale) {
    const char* prefix = getenv("WINEPREFIX");
    if (!prefix) return -1;
    const std::string host = std::string(prefix) + "/host-run-exit-code";
    std::string result = "Z:" + host;
    std::replace(result.begin(), result.end(), '/', '\\');
    DeleteFileA(result.c_str());
    // Written whole under another name first, so that it is read only once it is complete.
    const std::string after = "; echo $? > '" + host + ".part' && mv '" + host + ".part' '" + host + "'";
    if (!StartOnHost(UnderLocale(exe, arguments, locale, after)) || !PollUntil([&] { return Exists(result); }))
        return -1;
    const long code = std::atol(ReadFile(result).c_str());
    DeleteFileA(result.c_str());
    return code;
}

SetupProcess::~SetupProcess() {
    if (!m_process) return;
    if (Running()) {
        TerminateProcess(m_process, 1);
        WaitForSingleObject(m_process, kTimeoutMs);
    }
    if (m_thread) CloseHandle(m_thread);
    CloseHandle(m_process);
}

void SetupProcess::Suspend() const {
    SuspendThread(m_thread);
    // Read only once the thread has stopped.
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(m_thread, &context);
}

namespace {
struct WindowSearch {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectDialogs(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<WindowSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[32];
    GetClassNameA(w, cls, sizeof cls);
    // "#32770" is the system's class for dialogs, message boxes included, so both kinds are
    // collected, hidden ones too.
    if (pid == search->pid && std::string(cls) == "#32770") search->found.push_back(w);
    return TRUE;
}
}  // namespace

std::vector<HWND> SetupProcess::Windows() const {
    WindowSearch search{m_pid, {}};
    EnumWindows(&CollectDialogs, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND SetupProcess::Await(const std::function<bool(HWND)>& match, DWORD timeoutMs) const {
    HWND found = nullptr;
    PollUntil(
        [&] {
            // The windows are listed anew on each poll, since setup opens and closes them
            // meanwhile. Null is returned if none matches in time.
            for (HWND w : Windows())
                if (match(w)) return (found = w) != nullptr;
            return false;
        },
        timeoutMs);
    return found;
}

bool SetupProcess::AwaitExit(DWORD timeoutMs) const {
    return m_process && WaitForSingleObject(m_process, timeoutMs) == WAIT_OBJECT_0;
}

DWORD SetupProcess::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    // STILL_ACTIVE also stands for a process that was never started or whose code cannot be read,
    // so call AwaitExit first.
    return m_process && GetExitCodeProcess(m_process, &code) ? code : STILL_ACTIVE;
}

SIZE_T SetupProcess::PeakWorkingSet() const {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(m_process, &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

bool SetupProcess::Running() const {
    return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

std::string SetupProcess::Describe() const {
    std::ostringstream out;
    out << (Running() ? "setup running" : "setup ended") << "; windows:";
    for (HWND w : Windows()) {
        out << " [" << (IsSelection(w) ? "selection" : IsNotice(w) ? "notice" : IsPanel(w) ? "panel"
                        : IsMessageBox(w) ? "box" : "dialog")
            << (Shown(w) ? ", shown" : ", hidden");
        if (IsMessageBox(w)) out << ": " << MessageBoxText(w);
        out << "]";
    }
    return out.str();
}

bool IsSelection(HWND w) {
    for (const CatalogueEntry& e : kCatalogue)
        if (e.copyFiles && !GetDlgItem(w, e.checkboxId)) return false;
    return GetDlgItem(w, IDOK) != nullptr;
}
bool IsNotice(HWND w) {
    // The IDs 1013 and 1014 are also given to controls of the selection dialog, so the missing OK
    // button is what sets the notice apart.
    return GetDlgItem(w, IDC_WAIT_TEXT) && GetDlgItem(w, IDC_WAIT_ICON) && !GetDlgItem(w, IDOK);
}
bool IsPanel(HWND w) { return GetDlgItem(w, IDC_LAUNCH_MESSAGE) != nullptr; }

// Posted, not sent: a click that opens a modal window would otherwise hold the caller until that
// window closes.
void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void CloseBy(HWND dialog, bool closeBox, int id) {
    if (closeBox)
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    else
        PostMessageA(GetDlgItem(dialog, id), WM_KEYDOWN, VK_ESCAPE, 0);
}

HWND FocusOf(HWND dialog) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // GetFocus would answer only for the calling thread; this reads the focus of the thread that
    // owns the dialog.
    return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) ? info.hwndFocus : nullptr;
}

bool PressKey(HWND dialog, UINT key) {
    // A window just shown may not have taken the focus yet.
    HWND focus = nullptr;
    if (!PollUntil([&] {
            focus = FocusOf(dialog);
            return focus && (focus == dialog || IsChild(dialog, focus));
        }))
        return false;
    // The scan code belongs in bits 16 to 23 of lParam and the repeat count in the low word.
    // Enter, scan code 0x1C, gives 0x001C0001 for the press; the release also sets bits 30 and 31,
    // giving 0xC01C0001.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
    if (!PostMessageA(focus, WM_KEYDOWN, key, scan | 1)) return false;
    // The key press may already have closed the window, and the release then finds none.
    PostMessageA(focus, WM_KEYUP, key, scan | 0xC0000001);
    return true;
}

bool PressEnterAt(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // TRUE says that wParam is a control's handle. The dialog then moves the focus itself and
    // updates the default button, which a bare focus change would not do.
    PostMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    return PollUntil([&] { return FocusOf(dialog) == control; }) && PressKey(dialog, VK_RETURN);
}

bool TabTo(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // More presses than the dialog has controls: the focus has gone round once.
    for (int presses = 0; presses < 16; ++presses) {
        HWND before = FocusOf(dialog);
        if (before == control) return true;
        if (!PressKey(dialog, VK_TAB)) return false;
        // Waiting for the focus to move keeps the next press from going to the old control. A
        // dialog where Tab leads nowhere else ends here with false.
        if (!PollUntil([&] { return FocusOf(dialog) != before; })) return false;
    }
    return false;
}

bool InForeground(HWND w) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetForegroundWindow() == w && GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) &&
           info.hwndActive == w;
}

bool TypeKey(HWND dialog, UINT key, bool shift) {
    if (!InForeground(dialog)) SetForegroundWindow(dialog);
    // SendInput feeds the system's input queue and not a chosen window, so the keys may go out
    // only once the dialog is in front and active.
    if (!PollUntil([&] { return InForeground(dialog); })) return false;
    INPUT keys[4] = {};
    UINT count = 0;
    auto add = [&](UINT vk, bool up) {
        INPUT& in = keys[count++];
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = static_cast<WORD>(vk);
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    };
    // Shift encloses the key: four events with it, two without, which is why the array holds four.
    if (shift) add(VK_SHIFT, false);
    add(key, false);
    add(key, true);
    if (shift) add(VK_SHIFT, true);
    return SendInput(count, keys, sizeof(INPUT)) == count;
}

namespace {
bool ChangeScreen(int width, int height) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    // Only the fields named here are applied; colour depth and refresh rate are not requested.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    return ChangeDisplaySettingsExA(nullptr, &mode, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL &&
           PollUntil([&] { return GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height; });
}
}  // namespace

ScreenSize::ScreenSize(int width, int height) {
    m_saved.dmSize = sizeof m_saved;
    // The current mode is saved before the change, because the destructor takes the old width and
    // height from it.
    m_changed = EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m_saved) && ChangeScreen(width, height);
}

ScreenSize::~ScreenSize() {
    if (m_changed) ChangeScreen(static_cast<int>(m_saved.dmPelsWidth), static_cast<int>(m_saved.dmPelsHeight));
}

bool PollUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms. The condition is tried before the time is looked at, so it is tested at least
        // once.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
}

std::vector<std::string> AnswerBoxesUntil(const SetupProcess& setup,
                                          const std::function<bool(HWND)>& until, HWND* found,
                                          std::vector<std::string>* captions) {
    std::vector<std::string> texts;
    *found = nullptr;
    std::vector<HWND> answered;
    // Ends when the wanted window appears, when setup has ended or when the time is up; in the
    // last two cases *found stays null. The wanted window is tested first, so it is not answered
    // even if it is a message box itself.
    PollUntil([&] {
        for (HWND w : setup.Windows()) {
            if (until(w)) return (*found = w) != nullptr;
            if (IsMessageBox(w) && Shown(w) && std::find(answered.begin(), answered.end(), w) == answered.end()) {
                texts.push_back(MessageBoxText(w));
                if (captions) captions->push_back(Text(w));
                // The click is only posted, so the box may still be listed on the next poll;
                // remembering it keeps its text from being recorded twice.
                answered.push_back(w);
                Click(w, IDOK);
            }
        }
        return !setup.Running();
    });
    return texts;
}

std::string ProgramsFolder() {
    char path[MAX_PATH];
    SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, path);
    return path;
}

namespace {
// Whether `path` and, for a folder, everything in it carry the read-only mark, or all lack it.
bool AllReadOnly(const std::string& path, bool readOnly) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A path that cannot be queried counts as a mismatch for both values of readOnly.
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (((attributes & FILE_ATTRIBUTE_READONLY) != 0) != readOnly) return false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    // Accepts both forms: "F:\" is listed as "F:" and its entries become "F:\name", without a
    // doubled backslash.
    const std::string folder = path.back() == '\\' ? path : path + "\\";
    for (const std::string& name : ListFolder(folder.substr(0, folder.size() - 1)))
        if (!AllReadOnly(folder + name, readOnly)) return false;
    return true;
}
}  // namespace

bool SetMediumWritable(bool writable) {
    // Folders have no read-only mark of their own in Wine; the permissions are the host's, so
    // the host's chmod sets them, and the drive is watched until they show.
    if (AllReadOnly("F:\\", !writable)) return true;
    const char* prefix = getenv("WINEPREFIX");
    // Without the prefix the medium's folder on the host cannot be named.
    if (!prefix) return false;
    return StartOnHost(std::string("/bin/chmod -R ") + (writable ? "u+w" : "a-w") + " \"" + prefix +
                       "/medium-f/\"") &&
           PollUntil([&] { return AllReadOnly("F:\\", !writable); });
}

bool Pad(const std::string& path, int mib) {
    WIN32_FILE_ATTRIBUTE_DATA before = {}, after = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &before)) return false;
    // An ordinary user's Wine, as Windows, writes into no read-only file.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    {
        // The block around the stream closes it, and so writes out its buffer, before the size is
        // read again.
        std::ofstream pad(path, std::ios::binary | std::ios::app);
        const std::string block(1 << 20, '\0');
        for (int i = 0; i < mib; ++i) pad << block;
    }
    // Success is judged by growth alone: 3 MiB must add exactly 3145728 bytes, so a write cut
    // short by a full disk returns false.
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &after) &&
           after.nFileSizeLow - before.nFileSizeLow == static_cast<DWORD>(mib) << 20;
}

std::vector<std::string> LaunchRecord() {
    std::vector<std::string> lines;
    // Read afresh on each call, so that polling with Launched sees lines added since.
    std::istringstream in(ReadFile(TempFolder() + "sample-titles.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

namespace {
// The line of the first start of `module`, or an empty one. The module is matched as a whole
// field: a command line that names it does not count.
std::string LaunchOf(const std::string& module) {
    for (const std::string& line : LaunchRecord()) {
        const std::size_t a = line.find('|'), b = line.find('|', a + 1);
        // In "one|H:\A.exe|two|5" the bars are at 3 and 12, so the 8 characters from 4 on are
        // compared. A line with fewer than two bars is passed over.
        if (a != std::string::npos && b != std::string::npos && line.compare(a + 1, b - a - 1, module) == 0)
            return line;
    }
    return "";
}
}  // namespace

bool Launched(const std::string& module) { return !LaunchOf(module).empty(); }

int LaunchShowCommand(const std::string& module) {
    const std::string line = LaunchOf(module);
    // The show command is what follows the last bar, 5 in that line, so bars within earlier fields
    // do no harm; -1 means no start was recorded.
    return line.empty() ? -1 : std::atoi(line.c_str() + line.rfind('|') + 1);
}

std::string LaunchFolder(const std::string& module) {
    const std::string line = LaunchOf(module);
    const std::size_t show = line.rfind('|');
    if (line.empty() || show == 0) return "";
    const std::size_t folder = line.rfind('|', show - 1);
    return folder == std::string::npos ? "" : line.substr(folder + 1, show - folder - 1);
}

void ClearLaunchRecord() { DeleteFileA((TempFolder() + "sample-titles.log").c_str()); }

namespace {
void End(HANDLE process) {
    TerminateProcess(process, 0);
    WaitForSingleObject(process, kTimeoutMs);
    CloseHandle(process);
}

// The program file of process `id`, or an empty name; the process is left open in `*process`.
std::string ImageOf(DWORD id, HANDLE* process) {
    *process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    char path[MAX_PATH] = {};
    if (*process) GetModuleFileNameExA(*process, nullptr, path, MAX_PATH);
    return path;
}
}  // namespace

void CloseSampleTitles() {
    for (;;) {
        HWND w = FindWindowA("SampleTitle", nullptr);
        if (!w) break;
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!process) break;
        End(process);
    }
    // A title is not waited for when it starts: one that has written its line may have no window
    // yet. Each program the record names is ended too.
    std::vector<std::string> modules;
    for (const std::string& line : LaunchRecord()) {
        const std::size_t a = line.find('|'), b = line.find('|', a + 1);
        if (a != std::string::npos && b != std::string::npos) modules.push_back(line.substr(a + 1, b - a - 1));
    }
    DWORD ids[1024];
    DWORD bytes = 0;
    if (modules.empty() || !EnumProcesses(ids, sizeof ids, &bytes)) return;
    for (DWORD i = 0; i < bytes / sizeof *ids; ++i) {
        HANDLE process = nullptr;
        const std::string image = ImageOf(ids[i], &process);
        if (!process) continue;
        const bool title = std::any_of(modules.begin(), modules.end(),
                                       [&](const std::string& m) { return lstrcmpiA(m.c_str(), image.c_str()) == 0; });
        if (title)
            End(process);
        else
            CloseHandle(process);
    }
}
