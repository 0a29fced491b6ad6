#include <fstream>

#include "tests/e2e/Scenario.h"
#include "tests/support/Pixels.h"

#include <commctrl.h>

namespace {
// Asks the shell that started us for a picture of `area` of the screen, with `margin` pixels
// of desktop around it, and waits until it is taken. The shell sees NAME.ready (holding the
// rectangle and the margin) and writes NAME.png.
bool Picture(const SetupProcess& setup, const std::string& dir, const char* name, const RECT& area,
             int margin = 24) {
    setup.AwaitIdle();
    const std::string base = dir + "\\" + name;
    std::ofstream(base + ".ready.tmp", std::ios::binary) << area.left << " " << area.top << " " << area.right - area.left
                                                         << " " << area.bottom - area.top << " " << margin << "\n";
    MoveFileA((base + ".ready.tmp").c_str(), (base + ".ready").c_str());
    return PollUntil([&] { return Exists(base + ".png"); });
}

bool Picture(const SetupProcess& setup, const std::string& dir, const char* name, HWND window) {
    RECT rc;
    GetWindowRect(window, &rc);
    return Picture(setup, dir, name, rc);
}

// Wine makes the first window of a program active before it makes it the foreground window, so
// the window is told it is inactive and draws a grey caption, and nothing tells it otherwise.
// Once it is both, it gets what activation sends and its caption shows the active colour.
bool Activate(HWND window) {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    const bool active = PollUntil([&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetForegroundWindow() == window && GetGUIThreadInfo(thread, &info) && info.hwndActive == window;
    });
    if (!active) return false;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_NCACTIVATE, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &result);
    RECT rc;
    GetWindowRect(window, &rc);
    const POINT caption = {rc.right - 60, rc.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    return PollUntil([&] {
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, caption.x, caption.y);
        ReleaseDC(nullptr, screen);
        return colour == GetSysColor(COLOR_ACTIVECAPTION);
    }, 5000);
}

BOOL CALLBACK FindListView(HWND w, LPARAM p) {
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::string(cls) != "SysListView32") return TRUE;
    *reinterpret_cast<HWND*>(p) = w;
    return FALSE;
}

// Once the list shows at least `rows` programs on the screen: the panel fills its list after it
// is shown, and its painting reaches the screen later still.
bool ListShown(HWND window, int rows) {
    HWND list = nullptr;
    const bool filled = PollUntil([&] {
        list = nullptr;
        EnumChildWindows(window, &FindListView, reinterpret_cast<LPARAM>(&list));
        DWORD_PTR count = 0;
        return list && SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count) &&
               static_cast<int>(count) >= rows;
    });
    if (!filled) return false;
    RECT rc;
    GetWindowRect(window, &rc);
    std::vector<COLORREF> pixels;
    return PaintedScreenPixels(window, rc, &pixels);
}

BOOL CALLBACK FindShownWindowOf(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<std::pair<DWORD, HWND>*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != search->first || !IsWindowVisible(w)) return TRUE;
    search->second = w;
    return FALSE;
}

// The system's list of installed programs, as Wine's control panel shows it, with the titles
// the run installed. `setup` has ended; it only stands in for the program to wait on.
bool PictureOfInstalledPrograms(const SetupProcess& setup, const char* dir) {
    std::string command = "C:\\windows\\system32\\control.exe appwiz.cpl";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &si, &pi)) return false;
    // control.exe hands the panel to a process of its own: the window is looked for by caption.
    std::pair<DWORD, HWND> search{0, nullptr};
    HWND list = nullptr;
    const bool shown = PollUntil([&] {
        list = FindWindowA(nullptr, "Add/Remove Programs");
        if (!list) {
            search.first = pi.dwProcessId;
            EnumWindows(&FindShownWindowOf, reinterpret_cast<LPARAM>(&search));
            list = search.second;
        }
        return list && IsWindowVisible(list);
    });
    const bool taken = shown && Activate(list) && ListShown(list, 3) && Picture(setup, dir, "6-uninstall-list", list);
    if (list) PostMessageA(list, WM_CLOSE, 0, 0);
    WaitForSingleObject(pi.hProcess, kTimeoutMs);
    TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return taken;
}

// The typical run, stopping at each window a person sees, for the README pictures.
TEST(Screens, TypicalRun) {
    const char* dir = getenv("SCREENS_DIR");
    ASSERT_TRUE(dir) << "SCREENS_DIR names the folder the pictures go to";
    Scenario::Clean();
    // Large enough a title that the notice stays up long enough to be caught.
    CopyTree("D:\\", "F:\\");
    {
        std::ofstream pad("F:\\Pimlo\\Pimlo.exe", std::ios::binary | std::ios::app);
        const std::string block(1 << 20, '\0');
        for (int i = 0; i < 256; ++i) pad << block;
    }
    SetupProcess setup("F:\\SETUP.EXE");
    HWND selection = setup.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << setup.Describe();
    for (const std::string& f : TitleFolders())
        ASSERT_EQ(BST_CHECKED, CheckState(selection, EntryOf(f).checkboxId)) << f << " is not ticked at start";
    ASSERT_TRUE(Activate(selection)) << "the selection's caption does not show it active";
    ASSERT_TRUE(Picture(setup, dir, "1-selection", selection));

    Click(selection, IDOK);
    HWND notice = setup.Await(Visible(IsNotice), kTimeoutMs);
    ASSERT_TRUE(notice) << setup.Describe();
    // Once the first title's folder is there, the notice has been painted and the copy runs.
    ASSERT_TRUE(PollUntil([] { return Exists("C:\\Program Files\\Quenvik\\Pimlo"); }, kTimeoutMs));
    setup.Suspend();
    const bool noticeTaken = Picture(setup, dir, "2-wait", notice);
    setup.Resume();
    ASSERT_TRUE(noticeTaken);

    HWND panel = setup.Await(Visible(IsPanel));
    ASSERT_TRUE(panel) << setup.Describe();
    for (const CatalogueEntry& e : kCatalogue) ASSERT_TRUE(ItemShown(panel, e.buttonId)) << e.folder << " is not on the panel";
    ASSERT_TRUE(Picture(setup, dir, "3-panel", panel));
    Click(panel, IDCANCEL);
    HWND hint = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(hint) << setup.Describe();
    ASSERT_TRUE(Picture(setup, dir, "4-hint", hint));
    Click(hint, IDOK);
    ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
    ASSERT_TRUE(PictureOfInstalledPrograms(setup, dir));
    Scenario::Clean();

    // The same panel on a wide screen, the whole screen in the picture.
    ScreenSize wide(1920, 1080);
    ASSERT_TRUE(wide.changed()) << "no 1920x1080 screen";
    SetupProcess again;
    selection = again.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << again.Describe();
    Click(selection, IDOK);
    panel = again.Await(Visible(IsPanel));
    ASSERT_TRUE(panel) << again.Describe();
    ASSERT_TRUE(Picture(again, dir, "5-panel-wide", RECT{0, 0, 1920, 1080}, 0));
    Click(panel, IDCANCEL);
    hint = again.Await(Visible(IsMessageBox));
    ASSERT_TRUE(hint) << again.Describe();
    Click(hint, IDOK);
    ASSERT_TRUE(again.AwaitExit()) << again.Describe();
    Scenario::Clean();
}
}  // namespace
