// A stand-in for a title on the sample medium. It shows its own name in a window and adds one
// line to %TEMP%\sample-titles.log: its path, its command line, the folder it was started in and
// the show command it got.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {
// Set in WinMain before Record and the window use it; WM_PAINT draws it on each repaint.
char g_name[MAX_PATH];

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        DrawTextA(dc, g_name, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        // Makes GetMessageA return 0, which ends the loop in WinMain.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Record(const char* module, int show) {
    char dir[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, dir);
    if (n == 0 || n >= MAX_PATH) return;
    const std::string log = std::string(dir) + "sample-titles.log";
    char folder[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) folder[0] = '\0';
    if (FILE* f = std::fopen(log.c_str(), "a")) {
        std::fprintf(f, "%s|%s|%s|%s|%d\n", g_name, module, GetCommandLineA(), folder, show);
        std::fclose(f);
    }
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    // Ends just past the last backslash, or stays at the start when there is none:
    // D:\Zig2\Zig2.exe gives Zig2.exe, and cutting at the last dot leaves Zig2.
    const char* base = module;
    for (const char* p = module; *p; ++p)
        if (*p == '\\') base = p + 1;
    lstrcpynA(g_name, base, MAX_PATH);
    if (char* dot = strrchr(g_name, '.')) *dot = '\0';
    // Logged before the window is created, so the start is on record whatever happens to the
    // window.
    Record(module, show);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "SampleTitle";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowA("SampleTitle", g_name, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 400, 300, nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, show);
    MSG msg;
    // GetMessageA returns -1 on an error, so the test is for more than zero, not just nonzero.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
