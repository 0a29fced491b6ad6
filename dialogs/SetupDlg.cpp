#include "dialogs/SetupDlg.h"

#include <memory>

#include "dialogs/LaunchDlg.h"
#include "dialogs/WaitDlg.h"
#include "install/Catalogue.h"
#include "platform/Handles.h"
#include "platform/WinApp.h"
#include "res/resource.h"

MESSAGE_MAP(CSetupDlg, CDialog,
    OnMessage(WM_SYSCOMMAND, &CSetupDlg::OnSysCommand),
    OnMessage(WM_PAINT, &CSetupDlg::OnPaint),
    OnMessage(WM_QUERYDRAGICON, &CSetupDlg::OnQueryDragIcon))

CSetupDlg::CSetupDlg(CWnd* parent)
    : CDialog(IDD_SETUP, parent),
      m_hIcon(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_PROGRAM))) {}

void CSetupDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, IDC_INSTALL_TITLE1, m_bInstall1);
    DDX_Check(dx, IDC_INSTALL_TITLE2, m_bInstall2);
    DDX_Check(dx, IDC_INSTALL_TITLE3, m_bInstall3);
}

BOOL CSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    const auto titles = Titles();
    for (int i = 0; i < kTitleCount; ++i) {
        *titles[i] = LoadResString(kCatalogue[i].displayNameId);
        SetDlgItemText(kCatalogue[i].checkboxId, *titles[i]);
    }
    m_strCancel = LoadResString(IDS_CANCEL);
    SetDlgItemText(IDCANCEL, m_strCancel);
    return TRUE;
}

// Kept as the dialog's own handler of system commands: the system's handling is all they need.
void CSetupDlg::OnSysCommand(WPARAM, LPARAM) { Default(); }

void CSetupDlg::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    PaintDc dc(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    DrawIcon(dc.get(), x, y, m_hIcon);
}

LRESULT CSetupDlg::OnQueryDragIcon() { return reinterpret_cast<LRESULT>(m_hIcon); }

void CSetupDlg::OnOK() {
    // A second OK queued behind the first must not start another run inside it.
    if (m_bRunning) return;
    m_bRunning = true;
    CDialog::OnOK();
    if (!m_bInstall1 && !m_bInstall2 && !m_bInstall3) return;

    CLaunchDlg panel;
    std::string message = LoadResString(IDS_PLEASE_WAIT);
    auto notice = std::make_unique<CWaitDlg>();
    notice->SetCaption(SETUP_CAPTION);
    notice->ShowMessage(message);
    notice->SetFocus();
    {
        // A disk taken out during the run fails the copies and links; the system asks for none.
        ErrorModeScope quiet;
        ComInit com;
        std::string installRoot;
        if (GetProgramFilesDir(installRoot) == ERROR_SUCCESS)
            installRoot = paths::InstallRoot(installRoot);
        else
            installRoot = paths::InstallRoot(GetWindowsDrive());
        const std::string sourceRoot = GetSourceRoot();
        CreateDirectoryTree(installRoot);

        const int chosen[kTitleCount] = {m_bInstall1, m_bInstall2, m_bInstall3};
        const auto names = Titles();
        std::string* programs[kTitleCount] = {&panel.m_strProgram1, &panel.m_strProgram2,
                                              &panel.m_strProgram3};
        for (int i = 0; i < kTitleCount; ++i) {
            if (chosen[i])
                *programs[i] = InstallTitle(sourceRoot, installRoot, kCatalogue[i].folder,
                                            *names[i], kCatalogue[i].copyFiles);
        }
        // The demo runs from the medium: its shortcut points there and nothing is copied.
        const CatalogueEntry& demo = DemoEntry();
        panel.m_strProgramDemo =
            InstallTitle(sourceRoot, sourceRoot, demo.folder, demo.fixedName, demo.copyFiles);
    }
    notice->DestroyWindow();
    notice.reset();

    panel.m_bInstall1 = m_bInstall1;
    panel.m_bInstall2 = m_bInstall2;
    panel.m_bInstall3 = m_bInstall3;
    panel.DoModal();
}
