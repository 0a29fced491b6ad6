#include "dialogs/SetupDlg.h"

#include <iterator>
#include <memory>

#include "dialogs/LaunchDlg.h"
#include "dialogs/WaitDlg.h"
#include "install/AdminOnly.h"
#include "install/Catalogue.h"
#include "platform/DeskUser.h"
#include "platform/Handles.h"
#include "platform/WinApp.h"
#include "res/resource.h"

MESSAGE_MAP(CSetupDlg, CDialog,
    OnMessage(WM_SYSCOMMAND, &CSetupDlg::OnSysCommand),
    OnMessage(WM_PAINT, &CSetupDlg::OnPaint),
    OnMessage(WM_QUERYDRAGICON, &CSetupDlg::OnQueryDragIcon))

int CSetupDlg::* const CSetupDlg::kInstall[] = {
    &CSetupDlg::m_bInstall1, &CSetupDlg::m_bInstall2, &CSetupDlg::m_bInstall3};
std::string CSetupDlg::* const CSetupDlg::kTitles[] = {
    &CSetupDlg::m_strTitle1, &CSetupDlg::m_strTitle2, &CSetupDlg::m_strTitle3};

CSetupDlg::CSetupDlg(CWnd* parent)
    : CDialog(IDD_SETUP, parent),
      m_hIcon(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_PROGRAM))) {
    static_assert(std::size(kInstall) == kTitleCount, "one tick per title");
    static_assert(std::size(kTitles) == kTitleCount, "one display name per title");
}

void CSetupDlg::DoDataExchange(CDataExchange* dx) {
    for (int i = 0; i < kTitleCount; ++i) DDX_Check(dx, kCatalogue[i].checkboxId, this->*kInstall[i]);
}

BOOL CSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    for (int i = 0; i < kTitleCount; ++i) {
        this->*kTitles[i] = LoadResString(kCatalogue[i].displayNameId);
        SetDlgItemText(kCatalogue[i].checkboxId, this->*kTitles[i]);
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
    m_bRemoverTried = false;
    CDialog::OnOK();
    bool any = false;
    for (int CSetupDlg::* const install : kInstall) any = any || this->*install;
    if (!any) return;

    m_deskUser = OpenDeskUser();
    CLaunchDlg panel;
    panel.m_hDeskUser = m_deskUser.get();
    // Titles get no button when the root refused them: nothing of theirs was put in place.
    bool rootUsable = false;
    std::string message = LoadResString(IDS_PLEASE_WAIT);
    auto notice = std::make_unique<CWaitDlg>();
    notice->SetCaption(SETUP_CAPTION);
    notice->ShowMessage(message);
    notice->SetFocus();
    {
        // A logoff or a restart now would end the setup in the middle of a copy.
        CWaitDlg::ShutdownBlock busy(*notice);
        // A disk taken out during the run fails the copies and links; the system asks for none.
        ErrorModeScope quiet;
        ComInit com;
        std::string installRoot;
        // The root is held through the run, so that it cannot be swapped. Outside program files one
        // that others could change gets none of the titles, and one that cannot be used tells each.
        HeldFolder heldRoot;
        bool rootUnusable = false;
        const bool inProgramFiles = GetProgramFilesDir(installRoot) == ERROR_SUCCESS;
        if (inProgramFiles) {
            // The program-files folder is the administrators' own, taken as the registry names it.
            const std::string programFiles = installRoot;
            installRoot = paths::InstallRoot(programFiles);
            if (CreateDirectoryTree(programFiles)) heldRoot = HoldInstallRoot(installRoot, true);
        } else {
            installRoot = paths::InstallRoot(GetWindowsDrive());
            heldRoot = adminonly::HoldRoot(installRoot, &rootUnusable);
        }
        rootUsable = inProgramFiles || heldRoot;
        const std::string sourceRoot = GetSourceRoot();
        // Between pieces of work the notice answers and repaints; nothing else can start here,
        // since the selection has ended and the notice has nothing to press.
        AfxGetApp()->PumpPendingMessages();

        const auto copied = [&](int i) {
            return kCatalogue[i].copyFiles && this->*kInstall[i] && rootUsable;
        };
        for (int i = 0; i < kEntryCount; ++i) {
            const CatalogueEntry& e = kCatalogue[i];
            // The entry that is not copied, the demo, is always installed: it runs from the
            // medium under its own name, so its shortcut points there.
            if (e.copyFiles && !copied(i)) {
                if (rootUnusable && this->*kInstall[i])
                    AfxMessageBox(LoadResString(IDS_INSTALL_FAILED, {this->*kTitles[i], installRoot + e.folder}));
                continue;
            }
            m_strReadAhead.clear();
            for (int next = i + 1; next < kEntryCount && m_strReadAhead.empty() && !sourceRoot.empty(); ++next)
                if (copied(next)) m_strReadAhead = paths::ProgramFile(sourceRoot, kCatalogue[next].folder);
            panel.*CLaunchDlg::kPrograms[i] =
                e.copyFiles ? InstallTitle(sourceRoot, installRoot, e.folder, this->*kTitles[i], TRUE)
                            : InstallTitle(sourceRoot, sourceRoot, e.folder, e.fixedName, FALSE);
            AfxGetApp()->PumpPendingMessages();
        }
    }
    // Nothing is written from here on: a removal or a setup elsewhere may go ahead beside the panel.
    m_workName.reset();
    notice->DestroyWindow();
    notice.reset();

    for (int i = 0; i < kTitleCount; ++i) panel.*CLaunchDlg::kInstalled[i] = this->*kInstall[i] && rootUsable;
    panel.DoModal();
}
