#include "app/SetupApp.h"

#include "dialogs/SetupDlg.h"

CSetupApp theApp;

BOOL CSetupApp::InitInstance() {
    Enable3dControlsStatic();
    CSetupDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // The selection dialog was the whole program; no message loop follows.
    return FALSE;
}
