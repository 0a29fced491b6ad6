#include "platform/WinApp.h"

#include "platform/FrameworkIds.h"
#include "platform/PathLimits.h"
#include "platform/Wnd.h"

namespace {
CWinApp* g_app = nullptr;

std::string ExecutableBaseName(HINSTANCE instance) {
    char path[kMaxAnsiPathBytes] = {};
    GetModuleFileNameA(instance, path, kMaxAnsiPathBytes);
    std::string name = path;
    name.erase(0, name.find_last_of("\\/:") + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

HWND MessageBoxOwner() {
    // Over the window the user last worked with, as a dialog of the main window would be.
    CWnd* main = AfxGetMainWnd();
    HWND hwnd = main ? main->GetSafeHwnd() : nullptr;
    return hwnd ? GetLastActivePopup(hwnd) : nullptr;
}
}  // namespace

CWinApp::CWinApp(const char* appName) {
    g_app = this;
    if (appName) m_strDisplayName = appName;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

void AfxWinInit(HINSTANCE instance) {
    CWinApp* app = AfxGetApp();
    app->m_hInstance = instance;
    if (app->m_strDisplayName.empty()) app->m_strDisplayName = LoadResString(AFX_IDS_APP_TITLE);
    if (app->m_strDisplayName.empty()) app->m_strDisplayName = ExecutableBaseName(instance);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetResourceHandle() {
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleA(nullptr);
}

BOOL CWinApp::PumpMessage() {
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 for an error; both end the caller's loop.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) return FALSE;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return TRUE;
}

void CWinApp::PumpPendingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!PumpMessage()) {
            // PumpMessage has taken WM_QUIT off the queue, but the peeked copy still holds its
            // exit code, so the request is posted again with it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
    }
}

int CWinApp::DoMessageBox(HWND owner, const std::string& text, const std::string& caption,
                          UINT type) {
    return MessageBoxA(owner, text.c_str(), caption.c_str(), type);
}

void CWinApp::ReportResourceException() {
    DoMessageBox(MessageBoxOwner(), LoadResString(AFX_IDS_RESOURCE_EXCEPTION), m_strDisplayName,
                 MB_OK | MB_ICONSTOP);
}

std::string LoadResString(UINT id) {
    // Every text of the program fits; LoadStringA cuts rather than overruns.
    char buffer[1024];
    const int n = LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? n : 0);
}

std::string LoadResString(UINT id, std::initializer_list<std::string> names) {
    std::string text = LoadResString(id);
    std::size_t at = 0;
    for (const std::string& name : names) {
        at = text.find("%s", at);
        if (at == std::string::npos) break;
        text.replace(at, 2, name);
        // Going on behind the inserted name keeps its own "%s" untouched: "%s in %s" with "A%s"
        // and "B" gives "A%s in B".
        at += name.size();
    }
    return text;
}

int AfxMessageBox(const std::string& text, UINT type) {
    const UINT buttons = type & MB_TYPEMASK;
    if ((type & MB_ICONMASK) == 0 &&
        (buttons == MB_OK || buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL || buttons == MB_YESNO))
        type |= MB_ICONEXCLAMATION;
    CWinApp* app = AfxGetApp();
    return app->DoMessageBox(MessageBoxOwner(), text, app->DisplayName(), type);
}

int AfxMessageBox(UINT idText, UINT type) { return AfxMessageBox(LoadResString(idText), type); }
