#pragma once
// The application object: process start-up, strings, message boxes and the message pump.

#include <windows.h>

#include <initializer_list>
#include <string>

class CWnd;

class CWinApp {
public:
    // With no name, the display name comes from the string table or the executable's name.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Called once by the entry code; the process ends when it returns. There is no message loop
    // of the application's own: the program's windows are modal and run their own.
    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }

    // Every message box of the program goes through here.
    virtual int DoMessageBox(HWND owner, const std::string& text, const std::string& caption,
                             UINT type);

    // Version-4 programs get three-dimensional controls from the system itself, so this switch
    // has nothing left to do; it stays for the start-up code that calls it.
    BOOL Enable3dControlsStatic() { return TRUE; }

    // Fetches and dispatches one message; FALSE when it was WM_QUIT.
    BOOL PumpMessage();
    // Dispatches what is queued for this thread, and what that queues in turn, until nothing is
    // left; a quit request stays queued for the loop that owns it.
    void PumpPendingMessages();

    void ReportResourceException();
    const std::string& DisplayName() const { return m_strDisplayName; }

    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;

private:
    friend void AfxWinInit(HINSTANCE);
    std::string m_strDisplayName;
};

// Binds the single application object to its module; the entry code calls it first.
void AfxWinInit(HINSTANCE instance);
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetResourceHandle();

// The string with this ID from the string table; empty when there is none.
std::string LoadResString(UINT id);
// The same with `names` put in for its "%s", in order. A name that holds "%s" itself stays as it
// is, and no name is too long for it.
std::string LoadResString(UINT id, std::initializer_list<std::string> names);

// The program's message box: caption is the display name, and a box of OK, OK/Cancel,
// Yes/No/Cancel or Yes/No buttons without an icon gets the exclamation icon.
int AfxMessageBox(UINT idText, UINT type = MB_OK);
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
