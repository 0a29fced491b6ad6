#include "dialogs/WaitDlg.h"

#include "platform/WinApp.h"
#include "res/resource.h"

MESSAGE_MAP(CWaitDlg, CDialog,
    OnMessage(WM_NCLBUTTONDOWN, &CWaitDlg::OnNcLButtonDown),
    OnMessage(WM_CHAR, &CWaitDlg::OnChar))

CWaitDlg::CWaitDlg(CWnd* parent) : CDialog(IDD_WAIT, parent) { Create(); }

BOOL CWaitDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    return TRUE;
}

void CWaitDlg::SetCaption(const std::string& caption) {
    m_strCaption = caption;
    SetWindowText(m_strCaption);
}

void CWaitDlg::ShowMessage(const std::string& text) {
    SetDlgItemText(IDC_WAIT_TEXT, text);
    AfxGetApp()->PumpPendingMessages();
}

// Kept as the notice's handler of clicks on its frame: the system's handling is all they need.
void CWaitDlg::OnNcLButtonDown(WPARAM, LPARAM) { Default(); }

// Keys typed at the notice do nothing.
void CWaitDlg::OnChar(WPARAM, LPARAM) {}
