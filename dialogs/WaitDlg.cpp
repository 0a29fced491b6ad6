#include "dialogs/WaitDlg.h"

#include "platform/LateImports.h"
#include "platform/WinApp.h"
#include "res/resource.h"

MESSAGE_MAP(CWaitDlg, CDialog,
    OnMessage(WM_NCLBUTTONDOWN, &CWaitDlg::OnNcLButtonDown),
    OnMessage(WM_CHAR, &CWaitDlg::OnChar),
    OnMessage(WM_QUERYENDSESSION, &CWaitDlg::OnQueryEndSession))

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

// The notice is subclassed, so what its window procedure returns is the answer; no dialog
// procedure result is involved.
LRESULT CWaitDlg::OnQueryEndSession() { return m_bBlockShutdown ? FALSE : Default(); }

CWaitDlg::ShutdownBlock::ShutdownBlock(CWaitDlg& notice) : m_notice(notice), m_bReasonShown(FALSE) {
    m_notice.m_bBlockShutdown = true;
    // The reason is wide; read so, it takes no trip through the code page.
    wchar_t reason[128];
    if (LoadStringW(AfxGetResourceHandle(), IDS_SHUTDOWN_REASON, reason, 128) > 0)
        m_bReasonShown = ShutdownBlockReasonCreate(m_notice.m_hWnd, reason);
}

CWaitDlg::ShutdownBlock::~ShutdownBlock() {
    if (m_bReasonShown) ShutdownBlockReasonDestroy(m_notice.m_hWnd);
    m_notice.m_bBlockShutdown = false;
}
