/*
 * Holds the one application object, whose DoMessageBox records a box and returns the preset
 * answer, so no test waits for a user. The other helpers pump messages, make an empty folder and
 * create message-only windows.
 */
#include "tests/support/TestSupport.h"

namespace {
CTestApp g_app;
}

CTestApp& TestApp() { return g_app; }

int CTestApp::DoMessageBox(HWND owner, const std::string& text, const std::string& caption,
                           UINT type) {
    // Recorded before onBox runs, so the callback already finds this box last in the list.
    boxes.push_back({owner, text, caption, type});
    if (onBox) onBox();
    return answer;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Wakes after 10 ms even without input, since done may depend on something that posts no
        // message here.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

std::string FreshTempDir(const std::string& name) {
    const std::string dir = TempFolder() + name;
    RemoveTree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const RecordedBox& b : TestApp().boxes) texts.push_back(b.text);
    return texts;
}

HWND MessageWindow(const char* className, WNDPROC proc) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    // Registering a name again fails, and the window then uses the class and proc registered
    // first.
    RegisterClassA(&wc);
    return CreateWindowA(className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}
